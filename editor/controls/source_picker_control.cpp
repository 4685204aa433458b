/*
 * Polling keeps the chosen name and whether it is missing, and both the drawing and the menu's
 * check marks work from that cache. A left click takes a fresh list into mOffered and builds the
 * menu from it. The answer is then matched by its text against mOffered, so a list that changes
 * while the menu is open cannot alter what a choice means.
 */
#include "editor/controls/source_picker_control.h"

#include <algorithm>

namespace osmivane::stream_panel {

using namespace iplug;

bool ContainsName(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

SourcePickerControl::SourcePickerControl(const IRECT& bounds, const IText& style, const IColor& missingColour,
                                         NameGetter current, NamesGetter names, Chooser chooser,
                                         std::string emptyListText)
    : HoverBoxControl(bounds), mStyle(style), mMissingColour(missingColour), mCurrent(std::move(current)),
      mNames(std::move(names)), mChooser(std::move(chooser)), mEmptyListText(std::move(emptyListText)) {}

bool SourcePickerControl::IsDirty() {
  std::string name = mCurrent();
  // Without a chosen name the list is not needed.
  const bool missing = !name.empty() && !ContainsName(mNames(), name);
  // missing had to be worked out first, because name is moved away here.
  bool changed = Poll(mCachedName, std::move(name));
  // Poll stands left of the || so that it runs even when the name changed; short-circuited, it
  // would leave the flag stale for this redraw.
  changed = Poll(mCachedMissing, missing) || changed;
  return changed || IControl::IsDirty();
}

void SourcePickerControl::Draw(IGraphics& g) {
  DrawBox(g, mRECT, mBoxFill, GetMouseIsOver() ? mHoverBorder : mBorder, &mBlend);
  if (!mCachedName.empty()) {
    const IText text = mCachedMissing ? mStyle.WithFGColor(mMissingColour) : mStyle;
    g.DrawText(text, mCachedName.c_str(), MenuBoxTextRect(mRECT), &mBlend);
  } else {
    g.DrawText(mStyle.WithFGColor(mPlaceholder), "Pick a source", MenuBoxTextRect(mRECT), &mBlend);
  }
  FillDownTriangle(g, mRECT, mStyle.mFGColor, &mBlend);
}

void SourcePickerControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L || !GetUI()) return;
  mMenu.Clear();
  mOffered = mNames();
  mMenu.AddItem("On the network", IPopupMenu::Item::kTitle);
  if (mOffered.empty()) mMenu.AddItem(mEmptyListText.c_str(), IPopupMenu::Item::kDisabled);
  for (const std::string& name : mOffered) {
    mMenu.AddItem(name.c_str(), name == mCachedName ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  }
  // With "A" chosen and only "B" offered, the rows are title, B, separator, title and a checked A.
  // Picking that A changes nothing, as mOffered does not hold it.
  if (!mCachedName.empty() && !ContainsName(mOffered, mCachedName)) {
    mMenu.AddSeparator();
    mMenu.AddItem("Remembered, not on the network now", IPopupMenu::Item::kTitle);
    mMenu.AddItem(mCachedName.c_str(), IPopupMenu::Item::kChecked);
  }
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void SourcePickerControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  const int index = ChosenItemIndex(menu);
  if (index < 0) return;
  const char* text = menu->GetItem(index)->GetText();
  const std::string chosen = text ? text : "";
  // Only what the menu offered reaches the chooser: not the remembered name,
  // a title or the empty-list line.
  if (ContainsName(mOffered, chosen)) mChooser(chosen);
  // False asks for a redraw only, without running the control's action.
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
