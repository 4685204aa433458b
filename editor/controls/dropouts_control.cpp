/*
 * Draws a label, a polled count and a button in one control, so the button is a computed rectangle
 * and not a control of its own. The drawing, the hover and the press all go by that same
 * rectangle. Mouse moves store the pointer for Draw to test, and IsDirty caches the count that
 * Draw prints.
 */
#include "editor/controls/dropouts_control.h"

#include <string>

namespace osmivane::stream_panel {

using namespace iplug;

DropoutsControl::DropoutsControl(const IRECT& bounds, const IText& labelStyle, const IText& countStyle,
                                 const IText& buttonStyle, CountGetter count, Reset reset)
    : IControl(bounds), mLabelStyle(labelStyle), mCountStyle(countStyle), mButtonStyle(buttonStyle),
      mCount(std::move(count)), mReset(std::move(reset)) {}

IRECT DropoutsControl::ResetButton() const {
  const float mid = mRECT.MH();
  // 46 wide and 20 high, at a fixed distance from the left edge: in a row from y 0 to 30 it spans
  // 5 to 25.
  return {mRECT.L + 128.0f, mid - 10.0f, mRECT.L + 174.0f, mid + 10.0f};
}

bool DropoutsControl::InResetButton(float x, float y) const {
  const IRECT b = ResetButton();
  return x >= b.L && x < b.R && y >= b.T && y < b.B;
}

bool DropoutsControl::IsDirty() {
  const bool changed = Poll(mCachedCount, mCount());
  return changed || IControl::IsDirty();
}

void DropoutsControl::Draw(IGraphics& g) {
  const IRECT& b = mRECT;
  g.DrawText(mLabelStyle, "DROPOUTS", {b.L, b.T, b.L + 70.0f, b.B}, &mBlend);
  const IText count = mCachedCount > 0 ? mCountStyle.WithFGColor(mOrange) : mCountStyle;
  g.DrawText(count, std::to_string(mCachedCount).c_str(), {b.L + 76.0f, b.T, b.L + 124.0f, b.B}, &mBlend);
  const IRECT button = ResetButton();
  // The stored pointer keeps its last position after the mouse has left, so GetMouseIsOver is
  // needed as well.
  const bool hover = GetMouseIsOver() && InResetButton(mPointerX, mPointerY);
  g.FillRoundRect(hover ? mButtonHoverFill : IColor{0, 0, 0, 0}, button, kCornerRadius, &mBlend);
  g.DrawRoundRect(mBorder, button, kCornerRadius, &mBlend, kStroke);
  g.DrawText(mButtonStyle, "Reset", button, &mBlend);
}

void DropoutsControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  mPointerX = x;
  mPointerY = y;
  IControl::OnMouseOver(x, y, mod);
  // A move can change the button's hover fill while the count stays the same, so the poll alone
  // would not redraw it.
  SetDirty(false);
}

void DropoutsControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (!mod.L || !InResetButton(x, y)) return;
  mReset();
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
