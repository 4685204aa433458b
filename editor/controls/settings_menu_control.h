#pragma once
// SettingsMenuControl: holds the settings menu (accent, window scale, the
// update check, version, NDI notice and the vendor's link) opened from the
// preset bar's menu button. It draws nothing and takes no pointer; it exists
// so the graphics has a control to hand the choice to. Everything it does
// goes through SettingsMenuCallbacks, so it knows nothing of the plug-in.
//
// The menu is rebuilt on every opening, so its check marks show that
// moment's accent, scale and update setting. A choice is mapped by the tag
// its item was given when the menu was built, never by its position: any
// callback may be empty, and the update items are whatever addUpdateItems
// adds. UI thread only.

#include <functional>

#include "platform/graphics/igraphics.h"

namespace osmivane {

// Any member may be empty; an empty member is skipped where it would be
// called.
struct SettingsMenuCallbacks {
  std::function<float()> getScale;
  std::function<void(float)> setScale;
  std::function<int()> getAccent;
  std::function<void(int)> setAccent;
  // Adds the update items ("Check for updates" and a separator).
  std::function<void(iplug::IPopupMenu&)> addUpdateItems;
  // Takes the chosen item's position among the update items.
  std::function<void(int)> updateAction;
  std::function<void()> openNdiSite;
};

class SettingsMenuControl final : public iplug::IControl {
 public:
  // The tags the menu's items carry; separators and the two notices keep -1.
  static constexpr int kAccentTag = 100;      // + the palette index
  static constexpr int kScaleTag = 200;       // + the scale table's row
  static constexpr int kUpdateTag = 300;      // + the position among the update items
  static constexpr int kNdiSiteTag = 400;

  // version: a text that lives as long as the program (null = empty).
  SettingsMenuControl(SettingsMenuCallbacks callbacks, const char* version);

  // Builds the menu and opens it anchored at the rectangle.
  void OpenMenu(const iplug::IRECT& anchor);
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void Draw(iplug::IGraphics&) override {}

  // The menu as last built (tests, the snapshot).
  const iplug::IPopupMenu& Menu() const { return mMenu; }
  void BuildMenu();

 private:
  SettingsMenuCallbacks mCallbacks;
  const char* mVersion;
  iplug::IPopupMenu mMenu;
};

}  // namespace osmivane
