/*
 * The check's change counter drives the pill: when it differs from mSeen, IsDirty calls
 * RefreshFromCheck, which rebuilds the text, the link and the rectangle. An empty mPill means
 * there is no pill, and drawing, hit testing and hovering all go by that. The title hook is told
 * of rectangle changes. The two free functions at the end supply the update item of a menu and
 * carry out its choice.
 */
#include "editor/controls/update_pill_control.h"

#include <algorithm>
#include <optional>

namespace quorvellan::controls {

using namespace iplug;

UpdatePillControl::UpdatePillControl(const IRECT& bounds, Style style, updates::UpdateCheck* check,
                                     TitleRectHook titleHook)
    : IControl(bounds), mStyle(std::move(style)), mCheck(check), mTitleHook(std::move(titleHook)) {
  mText = mStyle.text;
}

void UpdatePillControl::RefreshFromCheck() {
  const std::optional<updates::UpdateInfo> result = mCheck ? mCheck->Result() : std::nullopt;
  // Cleared first, so that without a result no old link stays behind for a click to open.
  mPillText.clear();
  mLink.clear();
  IRECT pill;
  if (result && GetUI()) {
    mPillText = result->version + " AVAILABLE";
    mLink = result->url;
    IRECT measured;
    const float w = GetUI()->MeasureText(mText, mPillText.c_str(), measured);
    // Right-aligned and capped at the control's width: a height of 18 and a text of 90 give 12 +
    // 90 = 102.
    const float width = std::min(mRECT.H() * 2.0f / 3.0f + w, mRECT.W());
    pill = {mRECT.R - width, mRECT.T, mRECT.R, mRECT.B};
  }
  // The same rectangle does not call the hook again, but the new text and link are already in
  // place.
  if (pill == mPill) return;
  mPill = pill;
  if (mTitleHook) mTitleHook(mPill);
}

bool UpdatePillControl::IsDirty() {
  // The lock is released before RefreshFromCheck takes it again.
  const int32_t counter = mCheck ? mCheck->ChangeCounter() : mSeen;
  // Without a check the counter equals mSeen, so no refresh starts here.
  if (counter == mSeen) return IControl::IsDirty();
  // The counter was read before the result, so a change landing in between brings one more refresh
  // next frame and is not missed.
  mSeen = counter;
  RefreshFromCheck();
  return true;
}

void UpdatePillControl::Draw(IGraphics& g) {
  // A refresh without a UI cannot measure and leaves the pill empty although mSeen has moved on,
  // so it is tried again here.
  if (mPill.Empty()) RefreshFromCheck();
  if (mPill.Empty()) return;
  const float h = mPill.H();
  // A tenth comes off top and bottom, 20 becoming 16, while the clickable area keeps the full
  // height.
  const IRECT drawn{mPill.L, mPill.T + 0.1f * h, mPill.R, mPill.B - 0.1f * h};
  g.FillRoundRect(mHovered ? mStyle.hoverFill : mStyle.fill, drawn, drawn.H() / 6.0f, &mBlend);
  const IText text = mText.WithFGColor(mStyle.textColor).WithAlign(EAlign::Center);
  g.DrawText(text, mPillText.c_str(), drawn);
}

bool UpdatePillControl::IsHit(float x, float y) const { return !mPill.Empty() && mPill.Contains(x, y); }

void UpdatePillControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  const bool inside = !mPill.Empty() && mPill.Contains(x, y);
  if (inside != mHovered) {
    mHovered = inside;
    if (GetUI()) GetUI()->SetMouseCursor(inside ? ECursor::HAND : ECursor::ARROW);
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void UpdatePillControl::OnMouseOut() {
  if (mHovered && GetUI()) GetUI()->SetMouseCursor(ECursor::ARROW);
  mHovered = false;
  SetDirty(false);
  IControl::OnMouseOut();
}

void UpdatePillControl::OnMouseDown(float, float, const IMouseMod&) {
  if (!mLink.empty() && GetUI()) GetUI()->OpenURL(mLink.c_str());
}

// Measured afresh for new bounds or a new style. A pill that went away
// meanwhile still tells the title, which would otherwise stay narrow.
void UpdatePillControl::Remeasure() {
  const IRECT before = mPill;
  // Emptied so that the refresh sees a difference and reports any pill it finds, even one with the
  // old rectangle.
  mPill = IRECT();
  RefreshFromCheck();
  if (mPill.Empty() && !before.Empty() && mTitleHook) mTitleHook(mPill);
}

void UpdatePillControl::OnResize() { Remeasure(); }

void UpdatePillControl::SetText(const IText& text) {
  mText = text;
  Remeasure();
}

void UpdateMenuItems(const UpdatePillControl* pill, IPopupMenu& menu) {
  if (!pill || !pill->Check()) return;
  menu.AddItem("Check for updates", pill->Check()->IsEnabled() ? IPopupMenu::Item::kChecked : 0);
  menu.AddSeparator();
}

void UpdateMenuAction(UpdatePillControl* pill, int position) {
  // Position 0 is the check item; the separator after it is 1.
  if (position != 0 || !pill || !pill->Check()) return;
  pill->Check()->SetEnabled(!pill->Check()->IsEnabled());
  pill->SetDirty(false);
}

}  // namespace quorvellan::controls
