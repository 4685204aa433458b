/*
 * IsDirty stores the getter's answer in mCachedFlag and Draw reads only that copy, so what is
 * painted is the state that asked for the redraw.
 */
#include "editor/controls/shade_control.h"

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

using namespace iplug;

ShadeControl::ShadeControl(const IRECT& bounds, Getter getter) : IControl(bounds), mGetter(std::move(getter)) {
  mIgnoreMouse = true;
}

bool ShadeControl::IsDirty() {
  const bool changed = Poll(mCachedFlag, mGetter());
  return changed || IControl::IsDirty();
}

void ShadeControl::Draw(IGraphics& g) {
  if (mCachedFlag) g.FillRect(mShade, mRECT, &mBlend);
}

}  // namespace osmivane::stream_panel
