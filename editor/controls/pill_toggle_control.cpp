/*
 * Draws a two-state parameter as a pill and flips it at each press. The value alone picks the
 * label, while the value and mInverted together pick the dot and border. A press writes exactly 0
 * or 1 and marks the control dirty, and Draw reads the new state back from mValue.
 */
#include "editor/controls/pill_toggle_control.h"

namespace osmivane {

using namespace iplug;

namespace {
IColor Opaque(IColor c) {
  c.A = 255;
  return c;
}
}  // namespace

PillToggleControl::PillToggleControl(const IRECT& bounds, int paramIdx, std::string offLabel, std::string onLabel,
                                     const IText& labelStyle, float dotScale, const IColor& accent, bool inverted)
    : IControl(bounds, paramIdx), mActiveDot(Opaque(accent)), mOffLabel(std::move(offLabel)),
      mOnLabel(std::move(onLabel)), mLabelStyle(labelStyle), mDotScale(dotScale), mInverted(inverted) {}

void PillToggleControl::Draw(IGraphics& g) {
  const bool on = mValue > 0.5;
  // With mInverted set, a value of 0 gives on = false but active = true: the off label beside the
  // accent dot.
  const bool active = on != mInverted;
  const float r = 0.5f * mRECT.H();
  g.FillRoundRect(mFill, mRECT, r, &mBlend);
  g.DrawRoundRect(active ? mActiveBorder : mInactiveBorder, mRECT, r, &mBlend, 1.0f);
  const float d = mDotScale * 5.0f;
  const float left = mRECT.L + 0.6f * r;
  const float mid = mRECT.MH();
  g.FillEllipse(active ? mActiveDot : mInactiveDot, {left, mid - 0.5f * d, left + d, mid + 0.5f * d}, &mBlend);
  const std::string& label = on ? mOnLabel : mOffLabel;
  g.DrawText(mLabelStyle, label.c_str(), {left + d, mRECT.T, mRECT.R - 0.6f * r, mRECT.B}, &mBlend);
}

void PillToggleControl::OnMouseDown(float, float, const IMouseMod&) {
  SetValue(mValue > 0.5 ? 0.0 : 1.0);
  SetDirty(true);
}

void PillToggleControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

}  // namespace osmivane
