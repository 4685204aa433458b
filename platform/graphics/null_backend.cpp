// The do-nothing render callbacks. Fontstash still needs a texture id and a
// size for its atlas, so textures are counted and sized, never stored.

#include <cstring>
#include <map>
#include <utility>

#include "platform/graphics/draw_backend.h"
#include "platform/graphics/nanovg_include.h"

namespace iplug {

namespace {

// Builds a NanoVG context whose drawing callbacks discard their input, so text can be laid out and
// measured without a GPU. The constructor hands NanoVG a callback table, and the callbacks that
// need state get this object back through userPtr. Creating, deleting and sizing textures share
// one map from id to size, while fills, strokes and flushes do nothing.
class NullBackend final : public DrawBackend {
 public:
  NullBackend() {
    NVGparams params;
    std::memset(&params, 0, sizeof params);
    // NanoVG copies the table but keeps this raw pointer, so the object must stay at one address
    // while the context lives.
    params.userPtr = this;
    params.edgeAntiAlias = 1;
    params.renderCreate = [](void*, void*) { return 1; };
    params.renderCreateTexture = [](void* self, int, int w, int h, int, const unsigned char*) {
      auto* b = static_cast<NullBackend*>(self);
      // The counter rises before use, so ids start at 1, as NanoVG takes 0 for failure, and a
      // deleted id is not handed out again.
      b->mTextures[++b->mNextTexture] = {w, h};
      return b->mNextTexture;
    };
    params.renderDeleteTexture = [](void* self, int image) {
      return static_cast<NullBackend*>(self)->mTextures.erase(image) > 0 ? 1 : 0;
    };
    params.renderUpdateTexture = [](void*, int, int, int, int, int, const unsigned char*) { return 1; };
    params.renderGetTextureSize = [](void* self, int image, int* w, int* h) {
      auto& textures = static_cast<NullBackend*>(self)->mTextures;
      auto it = textures.find(image);
      if (it == textures.end()) return 0;
      *w = it->second.first;
      *h = it->second.second;
      return 1;
    };
    params.renderViewport = [](void*, float, float, float) {};
    params.renderCancel = [](void*) {};
    params.renderFlush = [](void*) {};
    params.renderFill = [](void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, const float*,
                           const NVGpath*, int) {};
    params.renderStroke = [](void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, float,
                             const NVGpath*, int) {};
    params.renderTriangles = [](void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, const NVGvertex*,
                                int, float) {};
    params.renderDelete = [](void*) {};
    mContext = nvgCreateInternal(&params, nullptr);
  }
  ~NullBackend() override {
    // Deleting the context calls back to delete the font atlas textures; members outlive the
    // destructor's body, so the map is still there.
    if (mContext) nvgDeleteInternal(mContext);
  }
  NVGcontext* Context() override { return mContext; }
  void BeginFrame(const Area& a) override {
    nvgBeginFrame(mContext, static_cast<float>(a.width), static_cast<float>(a.height), 1.0f);
  }
  void EndFrame() override { nvgEndFrame(mContext); }
  bool PreservesContents() const override { return true; }

 private:
  NVGcontext* mContext = nullptr;
  std::map<int, std::pair<int, int>> mTextures;
  int mNextTexture = 0;
};

}  // namespace

std::unique_ptr<DrawBackend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace iplug
