/*
 * A press arms the button, the release copies the text and sets a deadline, and the IsDirty poll
 * turns the label back once that has passed.
 */
#include "editor/controls/copy_button_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

CopyButtonControl::CopyButtonControl(const IRECT& bounds, const IText& style, TextGetter text, SteadyClock clock)
    : IControl(bounds), mStyle(style), mText(std::move(text)), mClock(std::move(clock)) {}

void CopyButtonControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L) return;
  mPressed = true;
  SetDirty(false);
}

void CopyButtonControl::OnMouseUp(float, float, const IMouseMod&) {
  if (!mPressed) return;
  mPressed = false;
  // The text is fetched at release, so the copy holds its current value.
  const std::string text = mText();
  // An empty text or a failed clipboard write leaves the label at "Copy".
  if (!text.empty() && GetUI() && GetUI()->SetTextInClipboard(text.c_str())) {
    mCopied = true;
    mCopiedUntil = mClock() + kCopiedFor;
  }
  SetDirty(false);
}

bool CopyButtonControl::IsDirty() {
  // Polling replaces a timer; returning true once triggers the redraw that restores the label.
  if (mCopied && mClock() >= mCopiedUntil) {
    mCopied = false;
    return true;
  }
  return IControl::IsDirty();
}

void CopyButtonControl::Draw(IGraphics& g) {
  if (mPressed) g.FillRoundRect(mPressedFill, mRECT, kCornerRadius, &mBlend);
  g.DrawRoundRect(mBorder, mRECT, kCornerRadius, &mBlend, kStroke);
  g.DrawText(mStyle, mCopied ? "Copied" : "Copy", mRECT, &mBlend);
}

}  // namespace osmivane::stream_panel
