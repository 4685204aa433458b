/*
 * Builds one OpenGL framebuffer with renderbuffer storage, binds it, copies it to the window and
 * deletes it. The framebuffer's GL name doubles as the flag that the buffers exist, so Size can
 * tell a first call from a repeated one and Destroy may run twice.
 */
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/graphics/gl/framebuffer.h"

namespace iplug {

bool Framebuffer::Size(int w, int h) {
  if (w == mWidth && h == mHeight && mFramebuffer) {
    Bind();
    return false;
  }
  Destroy();
  glGenFramebuffers(1, &mFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glGenRenderbuffers(1, &mColour);
  glBindRenderbuffer(GL_RENDERBUFFER, mColour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColour);
  glGenRenderbuffers(1, &mDepthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, mDepthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil);
  mWidth = w;
  mHeight = h;
  return true;
}

void Framebuffer::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer); }

void Framebuffer::CopyToWindow(int x, int y, int w, int h) const {
  if (!mFramebuffer || w <= 0 || h <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A scissor rectangle left enabled would clip the blit.
  glDisable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom: with a height of 100, y 10 and h 20 give bottom 70, so rows 70
  // up to 90 are copied. Both sides use the same rectangle, which lines up when the window's
  // buffer has this height.
  const int bottom = mHeight - y - h;
  glBlitFramebuffer(x, bottom, x + w, bottom + h, x, bottom, x + w, bottom + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Framebuffer::Destroy() {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &mFramebuffer);
  glDeleteRenderbuffers(1, &mColour);
  glDeleteRenderbuffers(1, &mDepthStencil);
  mFramebuffer = mColour = mDepthStencil = 0;
  mWidth = mHeight = 0;
}

}  // namespace iplug
