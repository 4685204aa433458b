/*
 * Holds the default behaviour of a control: its value, its tie to a parameter, and the flags that
 * make it redraw. A user's change goes through SetDirty(true), which passes it to the delegate and
 * to the other controls on the parameter; a change from elsewhere comes in through
 * SetValueFromDelegate, which just marks the control dirty, so the two paths do not feed each
 * other.
 */
#include "platform/graphics/icontrol.h"

#include "platform/graphics/igraphics.h"
#include "platform/iplug/iplug_vst3.h"

namespace iplug {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mAction(std::move(action)) {}

IPlugVST3* IControl::GetDelegate() const { return mGraphics ? mGraphics->GetDelegate() : nullptr; }

const IParam* IControl::GetParam() const {
  IPlugVST3* delegate = GetDelegate();
  if (!delegate || mParamIdx < 0 || mParamIdx >= delegate->NParams()) return nullptr;
  return delegate->GetParam(mParamIdx);
}

void IControl::SetDirty(bool triggerAction, int) {
  mDirty = true;
  if (!triggerAction) return;
  // Without a valid parameter this part is skipped, but the action below still runs.
  if (IPlugVST3* delegate = GetDelegate(); delegate && GetParam()) {
    delegate->SendParameterValueFromUI(mParamIdx, mValue);
    // Every other control on the parameter shows the new value at once.
    const double value = mValue;
    mGraphics->ForControlWithParam(mParamIdx, [this, value](IControl& peer) {
      if (&peer != this) peer.SetValueFromDelegate(value);
    });
  }
  if (mAction) mAction(this);
}

void IControl::SetValueFromDelegate(double normalized) {
  // An equal value leaves the control clean, so repeated updates cost no redraw.
  if (normalized != mValue) {
    mValue = normalized;
    SetDirty(false);
  }
}

void IControl::SetValueToDefault() {
  if (const IParam* param = GetParam()) {
    mValue = param->GetDefault(true);
    SetDirty(true);
  }
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  if (GetParam()) {
    SetValueToDefault();
  } else {
    OnMouseDown(x, y, mod);
  }
}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
  if (!mMouseIsOver) {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut() {
  if (mMouseIsOver) {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::Hide(bool hide) {
  if (hide != mHide) {
    mHide = hide;
    // Marking a control that has just been hidden gets its rectangle repainted without it.
    SetDirty(false);
  }
}

void IControl::PromptUserInput(const IRECT& bounds) {
  const IParam* param = GetParam();
  if (!mGraphics || !param) return;
  mGraphics->CreateTextEntry(*this, mText, bounds, param->GetDisplay().c_str(), mParamIdx);
}

}  // namespace iplug
