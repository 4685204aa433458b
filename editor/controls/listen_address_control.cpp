/*
 * Shows a polled address line and, when there are at least two items, offers them in a menu below
 * a title. IsDirty caches the text and whether there is a choice, which decides the outline, the
 * triangle and the text area in Draw. A press fetches the items afresh into mOffered, and the
 * menu's answer is looked up there.
 */
#include "editor/controls/listen_address_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

ListenAddressControl::ListenAddressControl(const IRECT& bounds, const IText& style, TextGetter text,
                                           ItemsGetter items, TextGetter current, Chooser chooser)
    : HoverBoxControl(bounds), mStyle(style), mText(std::move(text)), mItems(std::move(items)),
      mCurrent(std::move(current)), mChooser(std::move(chooser)) {}

bool ListenAddressControl::IsDirty() {
  bool changed = Poll(mCachedText, mText());
  // Only the yes or no is cached, so going from two items to three causes no redraw. Poll comes
  // before the || so that it runs even when the text changed.
  changed = Poll(mCachedHasChoice, mItems().size() >= 2) || changed;
  return changed || IControl::IsDirty();
}

void ListenAddressControl::Draw(IGraphics& g) {
  const bool hover = mCachedHasChoice && GetMouseIsOver();
  DrawBox(g, mRECT, mBoxFill, hover ? mHoverBorder : mBorder, &mBlend);
  const IRECT text = mCachedHasChoice ? MenuBoxTextRect(mRECT) : BoxTextRect(mRECT);
  g.DrawText(mStyle, mCachedText.c_str(), text, &mBlend);
  if (mCachedHasChoice) FillDownTriangle(g, mRECT, mStyle.mFGColor, &mBlend);
}

void ListenAddressControl::OnMouseDown(float, float, const IMouseMod& mod) {
  mOffered = mItems();
  // Judged by the fresh list and not by the cached flag, so a list that has just shrunk to one
  // item opens no menu.
  if (!mod.L || mOffered.size() < 2 || !GetUI()) return;
  mMenu.Clear();
  mMenu.AddItem("This computer's addresses", IPopupMenu::Item::kTitle);
  const std::string current = mCurrent();
  for (const Item& item : mOffered) {
    const std::string text = item.address + " \xC2\xB7 " + item.interfaceName;
    mMenu.AddItem(text.c_str(), item.address == current ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  }
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void ListenAddressControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  const int index = ChosenItemIndex(menu);
  if (index < 0) return;
  // The title is item 0.
  const int offered = index - 1;
  // Menu index 3 is mOffered[2]; the title's index 0 becomes -1 and chooses nothing.
  if (offered >= 0 && offered < static_cast<int>(mOffered.size())) {
    mChooser(mOffered[static_cast<size_t>(offered)].address);
  }
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
