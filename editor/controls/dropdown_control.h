#pragma once
// stream_panel::DropdownControl: a box showing one line that, on a left
// click, opens a menu of entries; the picked entry's id goes to the chooser.
// What it shows and lists come from getters polled every frame. UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class DropdownControl final : public HoverBoxControl {
 public:
  // One menu entry: an empty label makes a separator; a negative id can be
  // seen but not chosen; flags are the menu's (1 disabled, 2 title, 4 checked).
  struct Entry {
    std::string label;
    int32_t id = 0;
    int32_t flags = 0;
  };
  // The box's line; warn draws it in the warn colour; disabled draws the
  // whole control at half opacity without the hover outline and ignores clicks.
  struct Shown {
    std::string text;
    bool warn = false;
    bool disabled = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  using ShownGetter = std::function<Shown()>;
  using EntriesGetter = std::function<std::vector<Entry>()>;
  using Chooser = std::function<void(int32_t id)>;

  // The three callables are required.
  DropdownControl(const iplug::IRECT& bounds, const iplug::IText& style, const iplug::IColor& warnColour,
                  ShownGetter shown, EntriesGetter entries, Chooser chooser);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mStyle;
  iplug::IColor mWarnColour;
  ShownGetter mShownGetter;
  EntriesGetter mEntriesGetter;
  Chooser mChooser;
  iplug::IPopupMenu mMenu;
  // Item i of the menu has id mItemIds[i]; kept until the next opening so
  // that a late answer still finds its id.
  std::vector<int32_t> mItemIds;
  Shown mShown;
  iplug::IColor mBoxFill = kBoxFill;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mHoverBorder = kHoverBorder;
};

}  // namespace osmivane::stream_panel
