#pragma once
// DrawBackend: the NanoVG context the graphics draws through, with the frame
// it draws into. Every back end lays text out with the same fontstash, so
// measurements agree between the window, offscreen images and tests.

#include <memory>

struct NVGcontext;

namespace iplug {

class DrawBackend {
 public:
  virtual ~DrawBackend() = default;
  virtual NVGcontext* Context() = 0;
  // The part of a view that one frame draws, in pixels from the view's top
  // left: nothing outside it is touched (a software rasteriser's cost is the
  // pixels it covers, and NanoVG's own scissor still rasterises them all).
  struct Area {
    int viewWidth = 0;
    int viewHeight = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // Makes the back end's GL context current (where it has one) and starts a
  // frame over the area; NanoVG's origin is then the area's top left.
  virtual void BeginFrame(const Area& area) = 0;
  virtual void EndFrame() = 0;
  // True when pixels outside the redrawn region survive from frame to frame;
  // else every frame redraws the whole window.
  virtual bool PreservesContents() const = 0;
};

// A NanoVG context whose render callbacks do nothing: draw calls cost only
// their path work, and text metrics are real.
std::unique_ptr<DrawBackend> MakeNullBackend();

}  // namespace iplug
