/*
 * Shows one polled line in a box and, on a left click, fills a menu from the entries getter and
 * opens it. IsDirty refreshes the cached line, and both Draw and the press go by that copy. The
 * press records the entry ids in menu order; the answer later arrives in OnPopupMenuSelection as
 * an index into them.
 */
#include "editor/controls/dropdown_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

DropdownControl::DropdownControl(const IRECT& bounds, const IText& style, const IColor& warnColour, ShownGetter shown,
                                 EntriesGetter entries, Chooser chooser)
    : HoverBoxControl(bounds), mStyle(style), mWarnColour(warnColour), mShownGetter(std::move(shown)),
      mEntriesGetter(std::move(entries)), mChooser(std::move(chooser)) {}

bool DropdownControl::IsDirty() {
  // Polled before the || below, so that a control that is already dirty still refreshes its line.
  const bool changed = Poll(mShown, mShownGetter());
  return changed || IControl::IsDirty();
}

void DropdownControl::Draw(IGraphics& g) {
  // The control's own blend is not used: opacity says disabled.
  const IBlend blend(EBlend::Default, mShown.disabled ? 0.5f : 1.0f);
  const bool hover = GetMouseIsOver() && !mShown.disabled;
  DrawBox(g, mRECT, mBoxFill, hover ? mHoverBorder : mBorder, &blend);
  const IText text = mShown.warn ? mStyle.WithFGColor(mWarnColour) : mStyle;
  g.DrawText(text, mShown.text.c_str(), MenuBoxTextRect(mRECT), &blend);
  FillDownTriangle(g, mRECT, mStyle.mFGColor, &blend);
}

void DropdownControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L || mShown.disabled || !GetUI()) return;
  mMenu.Clear();
  mItemIds.clear();
  for (const Entry& entry : mEntriesGetter()) {
    if (entry.label.empty()) {
      mMenu.AddItem("", IPopupMenu::Item::kSeparator);
    } else {
      mMenu.AddItem(entry.label.c_str(), entry.flags);
    }
    // Separators store an id too, which keeps both lists in step: for A, separator, B, the entry B
    // is 2 in each.
    mItemIds.push_back(entry.id);
  }
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void DropdownControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  const int index = ChosenItemIndex(menu);
  if (index < 0) return;
  if (static_cast<size_t>(index) < mItemIds.size() && mItemIds[static_cast<size_t>(index)] >= 0) {
    mChooser(mItemIds[static_cast<size_t>(index)]);
  }
  // false asks for a redraw without running the control's action function.
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
