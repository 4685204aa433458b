/*
 * Builds the settings popup afresh at each opening and hands the chosen item to a callback. The
 * control itself is hidden and ignores the mouse; it serves as the popup's owner. Tags join the
 * two halves: BuildMenu gives each group a base plus the row's index, and OnPopupMenuSelection
 * finds the group by range and takes the base off again, so the ranges must not overlap.
 */
#include "editor/controls/settings_menu_control.h"

#include <cmath>
#include <string>

#include "editor/controls/attribution_control.h"
#include "editor/controls/ndi_vendor.h"
#include "editor/controls/window_scale_table.h"
#include "plugin/accent_palette.h"

namespace osmivane {

using namespace iplug;

namespace {
constexpr const char* kNdiSiteText = "ndi.video";
}

SettingsMenuControl::SettingsMenuControl(SettingsMenuCallbacks callbacks, const char* version)
    : IControl(IRECT()), mCallbacks(std::move(callbacks)), mVersion(version ? version : "") {
  SetIgnoreMouse(true);
  Hide(true);
}

void SettingsMenuControl::BuildMenu() {
  mMenu.Clear();
  const int accent = mCallbacks.getAccent ? mCallbacks.getAccent() : 0;
  for (int i = 0; i < static_cast<int>(AccentPalette.size()); ++i) {
    mMenu.AddItem(AccentPalette[static_cast<size_t>(i)].name, i == accent ? IPopupMenu::Item::kChecked : 0,
                  kAccentTag + i);
  }
  mMenu.AddSeparator();
  const float scale = mCallbacks.getScale ? mCallbacks.getScale() : 1.0f;
  for (int i = 0; i < static_cast<int>(WindowScaleTable.size()); ++i) {
    const WindowScaleRow& row = WindowScaleTable[static_cast<size_t>(i)];
    // The reported scale need not equal the table's float exactly, so a row within 0.02 of it gets
    // the tick.
    mMenu.AddItem(row.label, std::fabs(scale - row.scale) < 0.02f ? IPopupMenu::Item::kChecked : 0, kScaleTag + i);
  }
  mMenu.AddSeparator();
  if (mCallbacks.addUpdateItems) {
    const int first = mMenu.NItems();
    mCallbacks.addUpdateItems(mMenu);
    // Whatever was added is known by its place among the update items.
    for (int i = first; i < mMenu.NItems(); ++i) mMenu.GetItem(i)->SetTag(kUpdateTag + (i - first));
  }
  mMenu.AddItem((std::string("Osmivane ") + mVersion).c_str(), IPopupMenu::Item::kDisabled);
  mMenu.AddItem(stream_panel::kNdiNotice, IPopupMenu::Item::kDisabled);
  mMenu.AddItem(kNdiSiteText, IPopupMenu::Item::kNoFlags, kNdiSiteTag);
}

void SettingsMenuControl::OpenMenu(const IRECT& anchor) {
  BuildMenu();
  if (GetUI()) GetUI()->CreatePopupMenu(*this, mMenu, anchor);
}

void SettingsMenuControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  if (!menu) return;
  const IPopupMenu::Item* item = menu->GetChosenItem();
  if (!item) return;
  const int tag = item->GetTag();
  const auto in = [tag](int first, int count) { return tag >= first && tag < first + count; };
  if (in(kAccentTag, static_cast<int>(AccentPalette.size()))) {
    if (mCallbacks.setAccent) mCallbacks.setAccent(tag - kAccentTag);
  } else if (in(kScaleTag, static_cast<int>(WindowScaleTable.size()))) {
    if (mCallbacks.setScale) mCallbacks.setScale(WindowScaleTable[static_cast<size_t>(tag - kScaleTag)].scale);
  } else if (in(kUpdateTag, kNdiSiteTag - kUpdateTag)) {
    // The number of update items is not kept, so their range runs right up to kNdiSiteTag; the
    // callback may add at most kNdiSiteTag - kUpdateTag of them.
    if (mCallbacks.updateAction) mCallbacks.updateAction(tag - kUpdateTag);
  } else if (tag == kNdiSiteTag) {
    if (mCallbacks.openNdiSite) mCallbacks.openNdiSite();
  }
}

}  // namespace osmivane
