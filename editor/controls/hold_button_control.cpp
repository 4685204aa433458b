/*
 * Sends true to the setter at a left press and false at the release, and is drawn filled in
 * between; mHeld links the press, the drawing and the destructor.
 */
#include "editor/controls/hold_button_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

HoldButtonControl::HoldButtonControl(const IRECT& bounds, std::string label, const IText& style, Setter setter)
    : IControl(bounds), mLabel(std::move(label)), mStyle(style), mSetter(std::move(setter)) {}

HoldButtonControl::~HoldButtonControl() {
  // No release will come any more.
  if (mHeld) mSetter(false);
}

void HoldButtonControl::Draw(IGraphics& g) {
  if (mHeld) g.FillRoundRect(mPressedFill, mRECT, kCornerRadius, &mBlend);
  g.DrawRoundRect(mBorder, mRECT, kCornerRadius, &mBlend, kStroke);
  g.DrawText(mStyle, mLabel.c_str(), mRECT, &mBlend);
}

void HoldButtonControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L) return;
  mHeld = true;
  mSetter(true);
  SetDirty(false);
}

// Checks neither mHeld nor the button, so a release after a press that was not left sends false
// with no true before it; the setter must accept that.
void HoldButtonControl::OnMouseUp(float, float, const IMouseMod&) {
  mHeld = false;
  mSetter(false);
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
