/*
 * IsDirty polls the getters into mCachedText and mCachedReveal, and Draw and OnMouseDown work from
 * those copies. Typed text goes the other way, to the setter alone, and comes back through the
 * getter on a later poll, so the box shows what the setter's owner made of it.
 */
#include "editor/controls/text_field_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

namespace {
constexpr float kUnitRoom = 22.0f;
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022
}  // namespace

TextFieldControl::TextFieldControl(const IRECT& bounds, const IText& style, const IText& entryStyle, Getter getter,
                                   Setter setter, int maxLength, bool masked, RevealGetter reveal, const char* unit)
    : HoverBoxControl(bounds), mStyle(style), mEntryStyle(entryStyle), mGetter(std::move(getter)),
      mSetter(std::move(setter)), mMaxLength(maxLength), mMasked(masked), mReveal(std::move(reveal)),
      mUnit(unit ? unit : "") {}

bool TextFieldControl::IsDirty() {
  // Both polls run before the test below: inside the || a changed text would skip the reveal's
  // poll and leave its cache stale.
  const bool textChanged = Poll(mCachedText, mGetter());
  const bool revealChanged = Poll(mCachedReveal, mReveal ? mReveal() : false);
  return textChanged || revealChanged || IControl::IsDirty();
}

std::string TextFieldControl::ShownText() const {
  if (!mMasked || mCachedReveal) return mCachedText;
  std::string bullets;
  // The bullet is three bytes in UTF-8, so an 8-byte value reserves 24.
  bullets.reserve(mCachedText.size() * 3);
  for (size_t i = 0; i < mCachedText.size(); ++i) bullets += kBullet;
  return bullets;
}

void TextFieldControl::Draw(IGraphics& g) {
  DrawBox(g, mRECT, mBoxFill, GetMouseIsOver() ? mHoverBorder : mBorder, &mBlend);
  IRECT text = BoxTextRect(mRECT);
  if (!mUnit.empty()) {
    g.DrawText(mStyle.WithFGColor(mUnitColour).WithAlign(EAlign::Far), mUnit.c_str(), text, &mBlend);
    // The unit takes its place at the right edge first; a box 100 wide leaves the value 82, or 60
    // with a unit.
    text.R -= kUnitRoom;
  }
  // A value wider than its room ends in "…"; while it is edited the entry
  // drawn over the box shows it whole.
  g.DrawText(mStyle, mEllipsis.Fit(g, mStyle, ShownText(), text.W()).c_str(), text, &mBlend);
}

void TextFieldControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L || !GetUI() || GetUI()->IsTextEntryOpen()) return;
  SetTextEntryLength(mMaxLength);
  // The entry shows the value in clear, also for a masked field.
  GetUI()->CreateTextEntry(*this, mEntryStyle, mRECT, mCachedText.c_str(), kNoValIdx);
}

void TextFieldControl::OnTextEntryCompletion(const char* str, int) {
  if (str) mSetter(std::string(str));
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
