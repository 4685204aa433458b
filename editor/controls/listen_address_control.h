#pragma once
// stream_panel::ListenAddressControl: the "LISTENING ON" box, the address a
// caller reaches this listener at. With two or more local addresses it gets
// a down triangle and a left click lists them with their interfaces; the
// choice is judged against the items of that press. UI thread.

#include <functional>
#include <string>
#include <vector>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class ListenAddressControl final : public HoverBoxControl {
 public:
  struct Item {
    std::string address;  // dotted IPv4
    std::string interfaceName;
    friend bool operator==(const Item&, const Item&) = default;
  };
  using TextGetter = std::function<std::string()>;
  using ItemsGetter = std::function<std::vector<Item>()>;
  using Chooser = std::function<void(const std::string& address)>;

  // The four callables are required.
  ListenAddressControl(const iplug::IRECT& bounds, const iplug::IText& style, TextGetter text, ItemsGetter items,
                       TextGetter current, Chooser chooser);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mStyle;
  TextGetter mText;
  ItemsGetter mItems;
  TextGetter mCurrent;
  Chooser mChooser;
  iplug::IPopupMenu mMenu;
  std::vector<Item> mOffered;
  std::string mCachedText;
  bool mCachedHasChoice = false;
  iplug::IColor mBoxFill = kBoxFill;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mHoverBorder = kHoverBorder;
};

}  // namespace osmivane::stream_panel
