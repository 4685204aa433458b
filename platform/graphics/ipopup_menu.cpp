/*
 * Keeps a menu's items by value in one vector; lookups answer null outside 0 to NItems() - 1, so
 * an index of -1 for no choice is accepted.
 */
#include "platform/graphics/ipopup_menu.h"

namespace iplug {

IPopupMenu::IPopupMenu(std::vector<std::string> items) {
  for (auto& text : items) mItems.emplace_back(std::move(text));
}

// The pointer is into mItems, so a later AddItem or Clear can invalidate it.
IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int flags, int tag) {
  mItems.emplace_back(text ? text : "", flags, tag);
  return &mItems.back();
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) {
  return index >= 0 && index < NItems() ? &mItems[static_cast<size_t>(index)] : nullptr;
}

const IPopupMenu::Item* IPopupMenu::GetItem(int index) const {
  return index >= 0 && index < NItems() ? &mItems[static_cast<size_t>(index)] : nullptr;
}

void IPopupMenu::CheckItemAlone(int index) {
  for (int i = 0; i < NItems(); ++i) mItems[static_cast<size_t>(i)].SetChecked(i == index);
}

}  // namespace iplug
