#pragma once
// Framebuffer: an OpenGL framebuffer object with an RGBA colour buffer and a
// depth buffer with the 8-bit stencil NanoVG needs. The offscreen renderer
// draws into one and reads it back; the editor window draws into one and
// copies it to the window, so pixels outside a frame's dirty region survive
// between frames whatever the window's own buffers do.
//
// Every call needs the GL context that made the object current; Destroy
// must run while it still is (the destructor touches no GL).

#include <cstdint>

namespace iplug {

class Framebuffer {
 public:
  Framebuffer() = default;
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  // Makes the buffers exactly w x h (again when the size changes) and binds
  // them. True when they were made now: their pixels are undefined until a
  // whole frame is drawn.
  bool Size(int w, int h);
  void Bind() const;
  // Copies the buffers' pixels to the context's own (the window's) back
  // buffer: whole (a swapped back buffer keeps nothing), or the rectangle
  // (x, y) w x h in pixels from the top left.
  void CopyToWindow() const { CopyToWindow(0, 0, mWidth, mHeight); }
  void CopyToWindow(int x, int y, int w, int h) const;
  void Destroy();
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  bool Made() const { return mFramebuffer != 0; }

 private:
  uint32_t mFramebuffer = 0;
  uint32_t mColour = 0;
  uint32_t mDepthStencil = 0;
  int mWidth = 0;
  int mHeight = 0;
};

}  // namespace iplug
