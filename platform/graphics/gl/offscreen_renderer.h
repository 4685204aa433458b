#pragma once
// OffscreenRenderer: draws an IGraphics into an image without any X server,
// through EGL's surfaceless platform (Mesa) and a framebuffer object with an
// 8-bit stencil, which NanoVG needs. UI thread; one renderer per graphics.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

class IGraphics;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down
};

class OffscreenRenderer {
 public:
  // Null with a reason when no EGL or GL context could be made.
  static std::unique_ptr<OffscreenRenderer> Create(std::string& error);
  ~OffscreenRenderer();

  // Gives g a GL back end bound to this renderer (fonts must be loaded after).
  void Attach(IGraphics& g);
  // Draws the whole window at its current size and reads it back.
  Image Render(IGraphics& g);
  // One frame as the editor window draws it, finished but not read back:
  // the IsDirty pass, then each dirty part on its own, or the whole picture
  // when whole is true and anything changed. False when nothing changed.
  bool Frame(IGraphics& g, bool whole);

  struct Gl;

 private:
  explicit OffscreenRenderer(std::unique_ptr<Gl> gl);
  std::unique_ptr<Gl> mGl;
};

// Writes RGBA as PNG; false with errno-style failure when it cannot.
bool WritePng(const Image& image, const std::string& path);
// Reads a PNG as RGBA (for tests comparing images).
bool ReadPng(const std::string& path, Image& image);

}  // namespace iplug
