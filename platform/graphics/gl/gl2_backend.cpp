#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#define NANOVG_GL2_IMPLEMENTATION
#include "nanovg.h"
#include "nanovg_gl.h"

#include "platform/graphics/gl/gl2_backend.h"

namespace iplug {

namespace {

class Gl2Backend final : public DrawBackend {
 public:
  Gl2Backend(NVGcontext* vg, std::function<void()> makeCurrent, std::function<void()> release, bool preserves)
      : mContext(vg), mMakeCurrent(std::move(makeCurrent)), mRelease(std::move(release)), mPreserves(preserves) {}
  ~Gl2Backend() override {
    if (mMakeCurrent) mMakeCurrent();
    nvgDeleteGL2(mContext);
    if (mRelease) mRelease();
  }
  NVGcontext* Context() override { return mContext; }
  void BeginFrame(const Area& a) override {
    if (mMakeCurrent) mMakeCurrent();
    // GL's rows count from the bottom. The viewport clips every primitive to
    // the area; the clear keeps to the same rectangle.
    const int bottom = a.viewHeight - a.y - a.height;
    glViewport(a.x, bottom, a.width, a.height);
    if (!mPreserves) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(a.x, bottom, a.width, a.height);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    }
    nvgBeginFrame(mContext, static_cast<float>(a.width), static_cast<float>(a.height), 1.0f);
  }
  void EndFrame() override {
    // No flush: a software rasteriser wakes all its threads for each one;
    // whatever reads the pixels next (a copy to the window, a swap, a read
    // back, a context switch) flushes once for every part drawn.
    nvgEndFrame(mContext);
    if (mRelease) mRelease();
  }
  bool PreservesContents() const override { return mPreserves; }

 private:
  NVGcontext* mContext;
  std::function<void()> mMakeCurrent;
  std::function<void()> mRelease;
  bool mPreserves;
};

}  // namespace

std::unique_ptr<DrawBackend> MakeGl2Backend(std::function<void()> makeCurrent, std::function<void()> release,
                                            bool preserves) {
  if (makeCurrent) makeCurrent();
  NVGcontext* vg = nvgCreateGL2(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
  if (release) release();
  if (!vg) return nullptr;
  return std::make_unique<Gl2Backend>(vg, std::move(makeCurrent), std::move(release), preserves);
}

}  // namespace iplug
