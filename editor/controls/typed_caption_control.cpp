/*
 * A press opens an entry over the caption, and its completion parses the text. A number goes to
 * the host first, and the controls on the parameter are then set from what the parameter holds.
 * The caption's own text is fetched again on each draw.
 */
#include "editor/controls/typed_caption_control.h"

#include "editor/controls/parse_typed_number.h"
#include "platform/iplug/iplug_vst3.h"

namespace osmivane {

using namespace iplug;

void TypedValueApplier::operator()(IControl& control) const {
  control.SetValue(normalized);
  // False keeps the control from sending the value on, which would be a second send outside the
  // gesture.
  control.SetDirty(false);
}

namespace typed_value {

namespace {
constexpr int kEntryLength = 16;
constexpr float kEntryHalfHeight = 9.0f;
}  // namespace

TypedCaptionControl::TypedCaptionControl(const IRECT& bounds, int paramIdx, const IText& captionStyle,
                                         const IText& entryStyle)
    : ICaptionControl(bounds, paramIdx, captionStyle, {0, 0, 0, 0}, true), mEntryStyle(entryStyle) {}

void TypedCaptionControl::OnMouseDown(float, float, const IMouseMod& mod) {
  const IParam* param = GetParam();
  if (!mod.L || !param || !GetUI() || GetUI()->IsTextEntryOpen()) return;
  SetTextEntryLength(kEntryLength);
  const float mid = mRECT.MH();
  // Value index -1: the typed text comes back here, not to the parameter's
  // own text reader.
  GetUI()->CreateTextEntry(*this, mEntryStyle, {mRECT.L, mid - kEntryHalfHeight, mRECT.R, mid + kEntryHalfHeight},
                           param->GetDisplay().c_str(), kNoValIdx);
}

// When the first press has already opened the entry, the IsTextEntryOpen test makes this second
// call do nothing.
void TypedCaptionControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

void TypedCaptionControl::OnTextEntryCompletion(const char* str, int) {
  const IParam* param = GetParam();
  IPlugVST3* delegate = GetDelegate();
  if (param && delegate && str) {
    if (const auto value = ParseTypedNumber(str, param->GetMin(), param->GetMax())) {
      // Begin and end must enclose the send, so that the host takes it as one complete edit.
      delegate->BeginInformHostOfParamChangeFromUI(mParamIdx);
      delegate->SendParameterValueFromUI(mParamIdx, param->ToNormalized(*value));
      delegate->EndInformHostOfParamChangeFromUI(mParamIdx);
      // Read back from the parameter instead of reusing the typed value, so the controls match it
      // even if it holds something slightly different.
      GetUI()->ForControlWithParam(mParamIdx, TypedValueApplier{param->GetNormalized()});
    }
  }
  SetDirty(false);
}

void TypedCaptionControl::Draw(IGraphics& g) {
  mStr = CaptionText();
  const IText text = GetMouseIsOver() ? mText.WithFGColor(mEntryStyle.mFGColor) : mText;
  if (mBGColor.A > 0) g.FillRect(mBGColor, mRECT, &mBlend);
  g.DrawText(text, mStr.c_str(), mRECT, &mBlend);
}

}  // namespace typed_value
}  // namespace osmivane
