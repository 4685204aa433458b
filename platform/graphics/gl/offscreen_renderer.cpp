/*
 * Runs a desktop OpenGL context on EGL without a window and lets an IGraphics draw into a
 * framebuffer object, whose pixels Render reads back and Frame leaves in place. The context is
 * current just for the length of a piece of work. Attach hands the steps of taking and releasing
 * it to the NanoVG back end, which releases it after every frame, so Frame and Render have to make
 * it current again before they touch GL themselves.
 */
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/graphics/gl/offscreen_renderer.h"

#include <cstring>

#include "platform/graphics/gl/framebuffer.h"
#include "platform/graphics/gl/gl2_backend.h"
#include "platform/graphics/igraphics.h"

namespace iplug {

struct OffscreenRenderer::Gl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  Framebuffer framebuffer;

  void MakeCurrent() const {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    framebuffer.Bind();
  }
  // Never left current: a thread may hold one GL API's context at a time,
  // and the editor window's GLX context may come next.
  void Release() const { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
  // A framebuffer of exactly w x h, made again when the size changes.
  void Size(int w, int h) {
    MakeCurrent();
    framebuffer.Size(w, h);
  }
  // The framebuffer's names belong to the context, so they are deleted while it is current and
  // before it is destroyed. A Create that failed before it had a context skips all this.
  ~Gl() {
    if (context != EGL_NO_CONTEXT) {
      MakeCurrent();
      framebuffer.Destroy();
      Release();
      eglDestroyContext(display, context);
    }
    // The display stays initialised: terminating it unloads Mesa's driver,
    // whose one-time allocations would then be unreachable, and the next
    // renderer would load it again.
  }
};

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<Gl> gl) : mGl(std::move(gl)) {}
OffscreenRenderer::~OffscreenRenderer() = default;

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(std::string& error) {
  auto gl = std::make_unique<Gl>();
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    error = "EGL has no platform displays";
    return nullptr;
  }
  gl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (gl->display == EGL_NO_DISPLAY || !eglInitialize(gl->display, nullptr, nullptr)) {
    gl->display = EGL_NO_DISPLAY;
    error = "no surfaceless EGL display";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL offers no desktop OpenGL";
    return nullptr;
  }
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(gl->display, attributes, &config, 1, &count) || count < 1) config = nullptr;
  gl->context = eglCreateContext(gl->display, config, EGL_NO_CONTEXT, nullptr);
  if (gl->context == EGL_NO_CONTEXT) {
    error = "no OpenGL context from EGL";
    return nullptr;
  }
  // One pixel is enough to learn whether the driver accepts these buffer formats together; Size
  // leaves the framebuffer bound for the check.
  gl->Size(1, 1);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl->Release();
  if (!complete) {
    error = "no framebuffer with a stencil";
    return nullptr;
  }
  return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(gl)));
}

void OffscreenRenderer::Attach(IGraphics& g) {
  Gl* gl = mGl.get();
  // Both callbacks hold a plain pointer to the Gl, and the back end calls them even in its
  // destructor, so the renderer must outlive the back end it attaches. The framebuffer object
  // keeps its pixels, hence true.
  g.SetBackend(MakeGl2Backend([gl] { gl->MakeCurrent(); }, [gl] { gl->Release(); }, true));
}

bool OffscreenRenderer::Frame(IGraphics& g, bool whole) {
  mGl->Size(g.WindowWidth(), g.WindowHeight());
  std::vector<IRECT> parts;
  // CheckDirty clears the flags it reports, so the parts it gives must be drawn in this call.
  if (g.CheckDirty(&parts).Empty()) {
    mGl->Release();
    return false;
  }
  if (whole) parts = {g.GetBounds().GetPadded(1.0f)};
  for (const IRECT& part : parts) g.Draw(part);
  mGl->MakeCurrent();
  glFinish();
  mGl->Release();
  return true;
}

Image OffscreenRenderer::Render(IGraphics& g) {
  Image image;
  image.width = g.WindowWidth();
  image.height = g.WindowHeight();
  mGl->Size(image.width, image.height);
  // The result is dropped: the call clears the dirty flags, so a later Frame does not repeat what
  // is drawn here.
  g.CheckDirty();
  g.Draw(g.GetBounds().GetPadded(1.0f));
  mGl->MakeCurrent();
  glFinish();
  std::vector<uint8_t> rows(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows run bottom-up.
  image.rgba.resize(rows.size());
  mGl->Release();
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    // With a height of 3, image row 0 takes GL row 2 and row 2 takes row 0.
    std::memcpy(&image.rgba[static_cast<size_t>(y) * stride],
                &rows[static_cast<size_t>(image.height - 1 - y) * stride], stride);
  }
  return image;
}

}  // namespace iplug
