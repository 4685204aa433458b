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
  // Makes the back end's GL context current (where it has one) and starts a
  // frame of pixelWidth x pixelHeight.
  virtual void BeginFrame(int pixelWidth, int pixelHeight) = 0;
  virtual void EndFrame() = 0;
  // True when pixels outside the redrawn region survive from frame to frame;
  // else every frame redraws the whole window.
  virtual bool PreservesContents() const = 0;
};

// A NanoVG context whose render callbacks do nothing: draw calls cost only
// their path work, and text metrics are real.
std::unique_ptr<DrawBackend> MakeNullBackend();

}  // namespace iplug
