/*
 * IsDirty polls the getter and the clock and keeps both answers; Draw paints from those copies.
 * The row runs from left to right: dot, title, then a detail whose start depends on the title's
 * measured width.
 */
#include "editor/controls/state_line_control.h"

#include <string>

namespace osmivane::stream_panel {

using namespace iplug;

StateLineControl::StateLineControl(const IRECT& bounds, const IText& titleStyle, const IText& detailStyle,
                                   const IColor& okColour, Getter getter, SteadyClock clock)
    : IControl(bounds), mTitleStyle(titleStyle), mDetailStyle(detailStyle), mOkColour(okColour),
      mGetter(std::move(getter)), mClock(std::move(clock)) {
  SetIgnoreMouse(true);
}

bool StateLineControl::IsDirty() {
  StateLine fresh = mGetter();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(mClock().time_since_epoch()).count();
  // The phase comes from the clock, not from a frame count, so the frame rate does not matter:
  // 12300 ms leaves 300 and is on, 12700 ms leaves 700 and is off.
  const bool blinkOn = ms % 1000 < 500;
  // The comparison must come before the move into mCached. The blink counts only while busy, so
  // other states are not redrawn twice a second.
  const bool dirty = fresh != mCached || (fresh.level == kStateBusy && blinkOn != mBlinkOn);
  mCached = std::move(fresh);
  mBlinkOn = blinkOn;
  return dirty || IControl::IsDirty();
}

IColor StateLineControl::DotColour() const {
  switch (mCached.level) {
    case kStateOk: return mOkColour;
    case kStateError: return mErrorColour;
    case kStateBusy: return mBlinkOn ? mBusyColour : mIdleColour;
    default: return mIdleColour;
  }
}

void StateLineControl::Draw(IGraphics& g) {
  const IRECT& b = mRECT;
  const float mid = b.MH();
  const IRECT dot{b.L, mid - 4.0f, b.L + 8.0f, mid + 4.0f};
  g.FillEllipse(DotColour(), dot, &mBlend);
  if (mCached.level == kStateOk) {
    IColor halo = mOkColour;
    halo.A = 63;
    // The halo reaches 3 units past the 8-unit dot, 14 across in all.
    g.FillEllipse(halo, {dot.L - 3.0f, dot.T - 3.0f, dot.R + 3.0f, dot.B + 3.0f}, &mBlend);
  }
  const IText title = mCached.level == kStateError ? mTitleStyle.WithFGColor(mErrorColour) : mTitleStyle;
  g.DrawText(title, mCached.title.c_str(), {b.L + 17.0f, b.T, b.R, b.B}, &mBlend);
  if (mCached.detail.empty()) return;
  IRECT measured = b;
  // An error title differs from mTitleStyle in colour only, so this width holds for it too.
  const float w = g.MeasureText(mTitleStyle, mCached.title.c_str(), measured);
  const std::string detail = "\xC2\xB7 " + mCached.detail;
  g.DrawText(mDetailStyle, detail.c_str(), {b.L + 17.0f + w + 6.0f, b.T, b.R, b.B}, &mBlend);
}

}  // namespace osmivane::stream_panel
