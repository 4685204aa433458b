// The editor's scale: set from the settings menu, a preset or a snapshot,
// and read back for the menu's tick. Sizes are computed in single precision
// (some stated sizes, 1.25 -> 1100 x 703, hold only there).

#include <algorithm>
#include <cmath>

#include "platform/graphics/igraphics.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

void Osmivane::ResizeEditorToScale(float s) {
  // Within the grip's range: above a screen scale of 1 the size rules alone
  // would let larger scales through.
  s = std::clamp(s, kMinEditorScale, kMaxEditorScale);
  int w = static_cast<int>(std::lroundf(static_cast<float>(kEditorWidth) * s));
  int h = static_cast<int>(std::lroundf(static_cast<float>(kEditorHeight) * s));
  ConstrainEditorResize(w, h);
  iplug::IGraphics* g = GetUI();
  if (!g) return;
  const float scale = std::min(static_cast<float>(h) / static_cast<float>(kEditorHeight),
                               static_cast<float>(w) / static_cast<float>(kEditorWidth));
  g->Resize(kEditorWidth, kEditorHeight, scale, true);
}

float Osmivane::EditorScale() const {
  if (const iplug::IGraphics* g = GetUI()) {
    return static_cast<float>(static_cast<int>(static_cast<float>(g->Width()) * g->GetDrawScale())) /
           static_cast<float>(kEditorWidth);
  }
  const int width = GetEditorWidth();
  if (width > 0) return static_cast<float>(width) / (mShared.mScreenScale.load() * static_cast<float>(kEditorWidth));
  return 1.0f;
}

}  // namespace osmivane
