/*
 * Shows a parameter as text and lets a press change it. IsDirty copies the parameter's normalized
 * value into mValue, and Draw formats that copy. A menu answer comes back through
 * OnPopupMenuSelection, which writes mValue and reports it with SetDirty(true).
 */
#include "platform/graphics/kit/icaption_control.h"

#include <cmath>

#include "platform/iplug/iplug_vst3.h"

namespace iplug {

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bg,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bg), mShowParamLabel(showParamLabel) {
  mParamIdx = paramIdx;
  // The ITextControl constructor turned the mouse off; a caption needs its presses.
  mIgnoreMouse = false;
}

std::string ICaptionControl::CaptionText() const {
  const IParam* param = GetParam();
  if (!param) return {};
  std::string text = param->GetDisplay(mValue, true);
  if (mShowParamLabel && *param->GetLabel()) text += std::string(" ") + param->GetLabel();
  return text;
}

bool ICaptionControl::IsDirty() {
  if (const IParam* param = GetParam()) {
    const double v = param->GetNormalized();
    if (v != mValue) {
      mValue = v;
      mDirty = true;
    }
  }
  return mDirty;
}

void ICaptionControl::Draw(IGraphics& g) {
  mStr = CaptionText();
  ITextControl::Draw(g);
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod&) {
  const IParam* param = GetParam();
  if (!param || !mGraphics) return;
  if (param->NDisplayTexts() > 0) {
    mMenu.Clear();
    for (int i = 0; i < param->NDisplayTexts(); ++i) mMenu.AddItem(param->GetDisplayText(i));
    // The current value's item, by its index in the list.
    const int current = static_cast<int>(std::lround(param->Value() - param->GetMin()));
    // Item i stands for minimum + i: with a minimum of 2 and a value of 5, item 3 is checked.
    mMenu.CheckItemAlone(current);
    // The popup overlay keeps a pointer to the menu, so it has to be a member that outlives this
    // call.
    mGraphics->CreatePopupMenu(*this, mMenu, mRECT, mParamIdx);
  } else {
    PromptUserInput(mRECT);
  }
}

void ICaptionControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  const IParam* param = GetParam();
  // A dismissed menu arrives as null and leaves the value as it was.
  if (!menu || !param || menu->GetChosenItemIdx() < 0) return;
  mValue = param->ToNormalized(param->GetMin() + menu->GetChosenItemIdx());
  SetDirty(true);
}

}  // namespace iplug
