#pragma once
// iplug::IPopupMenu: the items of a menu the graphics draws in the window and
// answers once, through the owner's OnPopupMenuSelection.

#include <string>
#include <vector>

namespace iplug {

class IPopupMenu {
 public:
  class Item {
   public:
    enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };
    Item(std::string text, int flags = kNoFlags, int tag = -1) : mText(std::move(text)), mFlags(flags), mTag(tag) {}
    const char* GetText() const { return mText.c_str(); }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    // What a click may choose: not a title, separator or disabled item.
    bool Choosable() const { return GetEnabled() && !GetIsTitle() && !GetIsSeparator(); }
    void SetTag(int tag) { mTag = tag; }
    void SetChecked(bool on) { mFlags = on ? (mFlags | kChecked) : (mFlags & ~kChecked); }

   private:
    std::string mText;
    int mFlags;
    int mTag;
  };

  IPopupMenu() = default;
  explicit IPopupMenu(std::vector<std::string> items);

  Item* AddItem(const char* text, int flags = Item::kNoFlags, int tag = -1);
  void AddSeparator() { AddItem("", Item::kSeparator); }
  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int index);
  const Item* GetItem(int index) const;
  // Checks exactly the item at index (none when out of range).
  void CheckItemAlone(int index);
  void Clear() { mItems.clear(); mChosen = -1; }

  int GetChosenItemIdx() const { return mChosen; }
  void SetChosenItemIdx(int index) { mChosen = index; }
  const Item* GetChosenItem() const { return GetItem(mChosen); }

 private:
  std::vector<Item> mItems;
  int mChosen = -1;
};

}  // namespace iplug
