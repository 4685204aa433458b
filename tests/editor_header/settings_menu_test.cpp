// The settings menu: its eighteen items with their flags and check marks at
// the scales and accents that decide them, what choosing each position does
// (through the graphics' own menu), the mapping by tags when callbacks are
// missing, and the plug-in's side: the same accent asks no rebuild, a window
// scale applies at once.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/controls/settings_menu_control.h"
#include "editor/controls/window_scale_table.h"
#include "tests/editor_header/header_fixture.h"

namespace editor_header_test {
namespace {

using osmivane::SettingsMenuCallbacks;
using osmivane::SettingsMenuControl;

// These tests drive a settings menu in two ways: built alone and read item by item, or added to an
// OpenEditor, opened at this rectangle and answered by position. Recorder's callbacks supply the
// scale and accent to show and log each request as a string, so a choice is judged by the log it
// leaves. The last tests bind the callbacks to a plug-in object instead and read the outcome from
// its accent, its rebuild flag and the window size. A menu must be built or opened before its
// marks are read or an answer is given.
const IRECT kButton{837.05f, 5.76f, 857.53f, 26.24f};

// An index here is a menu position, so the tables below depend on this order: accents at 0 to 5,
// scales at 7 to 11, empty text for the separators at 6, 12 and 14. The space after \xAE matters,
// because a hex digit there would be read as part of the escape.
const std::vector<std::string> kItems = {
    "Green", "Red", "Orange", "Blue", "Purple", "DAW color", "",
    "Window 0.75x", "Window 1x", "Window 1.25x", "Window 1.5x", "Window 2x", "",
    "Check for updates", "", "Osmivane 0.6.3", "NDI\xC2\xAE is a registered trademark of Vizrt NDI AB.", "ndi.video"};

// Callbacks that say what they were asked, with a scale and accent to show.
struct Recorder {
  float scale = 1.0f;
  int accent = 0;
  bool updatesOn = true;
  std::vector<std::string> log;
  // The lambdas capture this, so the Recorder must still exist whenever the menu calls one.
  // Passing false leaves both update callbacks unset, which takes the menu from eighteen items to
  // sixteen.
  SettingsMenuCallbacks Callbacks(bool withUpdates = true) {
    SettingsMenuCallbacks c;
    c.getScale = [this] { return scale; };
    // std::to_string prints six decimals, so 0.75 becomes "0.750000" and is cut to "0.75", while 1
    // becomes "1.00".
    c.setScale = [this](float s) { log.push_back("scale " + std::to_string(s).substr(0, 4)); };
    c.getAccent = [this] { return accent; };
    c.setAccent = [this](int i) { log.push_back("accent " + std::to_string(i)); };
    if (withUpdates) {
      // The callback adds its own separator, so positions 13 and 14 both come from here and vanish
      // together.
      c.addUpdateItems = [this](IPopupMenu& m) {
        m.AddItem("Check for updates", updatesOn ? IPopupMenu::Item::kChecked : 0);
        m.AddSeparator();
      };
      c.updateAction = [this](int k) { log.push_back("update " + std::to_string(k)); };
    }
    c.openNdiSite = [this] { log.push_back("ndi site"); };
    return c;
  }
};

// Collects the positions of all checked items. Comparing the whole set also catches a mark that
// should not be there.
std::set<int> Checked(const IPopupMenu& m) {
  std::set<int> out;
  for (int i = 0; i < m.NItems(); ++i) {
    if (m.GetItem(i)->GetChecked()) out.insert(i);
  }
  return out;
}

TEST(SettingsMenu, HasEighteenItemsWithTheirFlags) {
  Recorder r;
  SettingsMenuControl menu(r.Callbacks(), "0.6.3");
  menu.BuildMenu();
  const IPopupMenu& m = menu.Menu();
  ASSERT_EQ(m.NItems(), 18);
  for (int i = 0; i < 18; ++i) {
    const IPopupMenu::Item& item = *m.GetItem(i);
    EXPECT_EQ(item.GetText(), kItems[static_cast<size_t>(i)]) << i;
    const bool separator = i == 6 || i == 12 || i == 14;
    EXPECT_EQ(item.GetIsSeparator(), separator) << i;
    // Separators count as enabled, so the enabled flag alone does not tell whether an item can be
    // chosen. Only the version line and the trademark notice are disabled.
    EXPECT_EQ(item.GetEnabled(), i != 15 && i != 16) << i;
  }
  // Nothing to draw, nothing to press.
  EXPECT_TRUE(menu.GetRECT().Empty());
  EXPECT_TRUE(menu.IsHidden());
  EXPECT_TRUE(menu.GetIgnoreMouse());
}

// One row: what the getters report, whether the update item is ticked, and the exact set of
// positions that must then be marked.
struct CheckCase {
  float scale;
  int accent;
  bool updatesOn;
  std::set<int> checked;
};

class SettingsMenuChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(SettingsMenuChecks, MarkTheAccentTheNearScaleAndTheUpdateSetting) {
  const CheckCase c = GetParam();
  Recorder r;
  r.scale = c.scale;
  r.accent = c.accent;
  r.updatesOn = c.updatesOn;
  SettingsMenuControl menu(r.Callbacks(), "0.6.3");
  menu.BuildMenu();
  EXPECT_EQ(Checked(menu.Menu()), c.checked);
}

// The rows bracket how near a scale must be to get a mark: 1.26 is 0.01 from 1.25 and marks
// position 9, 1.981 is 0.019 from 2 and marks 11, but 1.3 is 0.05 away and marks no scale.
INSTANTIATE_TEST_SUITE_P(
    ScalesAndAccents, SettingsMenuChecks,
    testing::Values(CheckCase{1.0f, 0, true, {0, 8, 13}}, CheckCase{1.3f, 0, true, {0, 13}},
                    CheckCase{1.26f, 0, true, {0, 9, 13}}, CheckCase{1.26f, 0, false, {0, 9}},
                    CheckCase{0.75f, 1, false, {1, 7}}, CheckCase{1.5f, 2, false, {2, 10}},
                    CheckCase{1.981f, 3, false, {3, 11}}, CheckCase{2.0f, 4, false, {4, 11}},
                    CheckCase{1.0f, 5, false, {5, 8}}));

// Empty callbacks and a null version must still give a usable menu. The update item and its
// separator are gone, so the version line stands at 13 instead of 15, and it ends after the space
// because there is no version to add.
TEST(SettingsMenu, WithoutGettersTheFirstAccentAndScaleOneAreChecked) {
  SettingsMenuControl menu({}, nullptr);
  menu.BuildMenu();
  ASSERT_EQ(menu.Menu().NItems(), 16);
  EXPECT_EQ(Checked(menu.Menu()), (std::set<int>{0, 8}));
  EXPECT_STREQ(menu.Menu().GetItem(13)->GetText(), "Osmivane ");
}

struct PositionCase {
  int position;
  std::string effect;  // empty: nothing happens and the menu stays open
};

class SettingsMenuChoice : public testing::TestWithParam<PositionCase> {};

// The whole log is compared, so an extra callback fails as well as a missing one. A position
// without effect must also leave the popup open, which is why the last check follows from the
// empty effect.
TEST_P(SettingsMenuChoice, ActsOnlyOnItsOwnPositions) {
  const PositionCase c = GetParam();
  OpenEditor e;
  Recorder r;
  auto* menu = e.Add(new SettingsMenuControl(r.Callbacks(), "0.6.3"));
  menu->OpenMenu(kButton);
  ASSERT_TRUE(e.g()->IsPopupMenuOpen());
  e.g()->AnswerPopupMenu(c.position);
  EXPECT_EQ(r.log, c.effect.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.effect});
  EXPECT_EQ(e.g()->IsPopupMenuOpen(), c.effect.empty());
}

// Update actions are numbered from the first update item, not from the top of the menu, so
// position 13 gives "update 0".
INSTANTIATE_TEST_SUITE_P(
    EveryPosition, SettingsMenuChoice,
    testing::Values(PositionCase{0, "accent 0"}, PositionCase{1, "accent 1"}, PositionCase{2, "accent 2"},
                    PositionCase{3, "accent 3"}, PositionCase{4, "accent 4"}, PositionCase{5, "accent 5"},
                    PositionCase{6, ""}, PositionCase{7, "scale 0.75"}, PositionCase{8, "scale 1.00"},
                    PositionCase{9, "scale 1.25"}, PositionCase{10, "scale 1.50"}, PositionCase{11, "scale 2.00"},
                    PositionCase{12, ""}, PositionCase{13, "update 0"}, PositionCase{14, ""}, PositionCase{15, ""},
                    PositionCase{16, ""}, PositionCase{17, "ndi site"}),
    [](const auto& info) { return "position" + std::to_string(info.param.position); });

TEST(SettingsMenu, DismissingChangesNothing) {
  OpenEditor e;
  Recorder r;
  auto* menu = e.Add(new SettingsMenuControl(r.Callbacks(), "0.6.3"));
  menu->OpenMenu(kButton);
  // An answer of -1 stands for closing the popup without a choice. Unlike a separator's position,
  // it does close it.
  e.g()->AnswerPopupMenu(-1);
  EXPECT_FALSE(e.g()->IsPopupMenuOpen());
  EXPECT_TRUE(r.log.empty());
}

// Delivered straight to the control, as a framework that let any item be
// chosen would: the separators and the two notices still do nothing.
TEST(SettingsMenu, UnchoosableItemsDoNothingEvenWhenDelivered) {
  Recorder r;
  SettingsMenuControl menu(r.Callbacks(), "0.6.3");
  menu.BuildMenu();
  for (int p : {6, 12, 15, 16}) {
    // The chosen index is set on a copy, so the control's own menu stays as built for each round.
    IPopupMenu copy = menu.Menu();
    copy.SetChosenItemIdx(p);
    menu.OnPopupMenuSelection(&copy, kNoValIdx);
  }
  EXPECT_TRUE(r.log.empty());
}

// Without the update items the notices and the link move up two places:
// the link still opens the site, the version still does nothing.
TEST(SettingsMenu, ChoicesFollowTheItemsNotTheirPlaces) {
  OpenEditor e;
  Recorder r;
  auto* menu = e.Add(new SettingsMenuControl(r.Callbacks(false), "0.6.3"));
  menu->OpenMenu(kButton);
  ASSERT_EQ(menu->Menu().NItems(), 16);
  EXPECT_STREQ(menu->Menu().GetItem(15)->GetText(), "ndi.video");
  // Position 13 is the version line here. It leaves the popup open, so 15 can be answered next
  // without opening the menu again.
  e.g()->AnswerPopupMenu(13);
  EXPECT_TRUE(r.log.empty());
  e.g()->AnswerPopupMenu(15);
  EXPECT_EQ(r.log, std::vector<std::string>{"ndi site"});

  // Three update items: the third is the update item at position 2.
  SettingsMenuCallbacks three = r.Callbacks();
  // This callback adds three items and no separator, so they take 13 to 15, the version moves to
  // 16, the notice to 17 and the link to 18. Position 15 is then update item 15 - 13 = 2.
  three.addUpdateItems = [](IPopupMenu& m) {
    m.AddItem("Check for updates");
    m.AddItem("Check now");
    m.AddItem("Release notes");
  };
  auto* other = e.Add(new SettingsMenuControl(three, "0.6.3"));
  other->OpenMenu(kButton);
  e.g()->AnswerPopupMenu(15);
  e.g()->AnswerPopupMenu(-1);
  other->OpenMenu(kButton);
  e.g()->AnswerPopupMenu(18);
  // The log is not cleared between the two menus, so its first entry is still the link chosen in
  // the first one.
  EXPECT_EQ(r.log, (std::vector<std::string>{"ndi site", "update 2", "ndi site"}));
}

// The plug-in's accent and scale behind the menu, as the frame binds them.
SettingsMenuCallbacks PluginCallbacks(osmivane::Osmivane& p) {
  // The update and site callbacks stay unset, giving sixteen items, but accents and scales come
  // before them and keep their positions. The plug-in is captured by reference and must outlive
  // the menu's calls.
  SettingsMenuCallbacks c;
  c.getScale = [&p] { return p.EditorScale(); };
  c.setScale = [&p](float s) { p.ResizeEditorToScale(s); };
  c.getAccent = [&p] { return p.AccentIndex(); };
  c.setAccent = [&p](int i) { p.SetAccentIndex(i); };
  return c;
}

TEST(SettingsMenuOnThePlugin, TheCheckedAccentAsksNoRebuildAnotherDoes) {
  OpenEditor e;
  auto* menu = e.Add(new SettingsMenuControl(PluginCallbacks(e.plugin), "0.6.3"));
  menu->OpenMenu(kButton);
  // Accents head the menu, so an accent's index is also its position. The new plug-in already has
  // this accent, so choosing it changes nothing.
  e.g()->AnswerPopupMenu(osmivane::kDawColourAccent);
  EXPECT_FALSE(e.plugin.RebuildPending());
  menu->OpenMenu(kButton);
  e.g()->AnswerPopupMenu(2);
  EXPECT_TRUE(e.plugin.RebuildPending());
  EXPECT_EQ(e.plugin.AccentIndex(), 2);
}

TEST(SettingsMenuOnThePlugin, AWindowScaleAppliesAtOnceAndIsCheckedNextTime) {
  OpenEditor e;
  auto* menu = e.Add(new SettingsMenuControl(PluginCallbacks(e.plugin), "0.6.3"));
  menu->OpenMenu(kButton);
  e.g()->AnswerPopupMenu(7);
  // Position 7 is 0.75x: 880 * 0.75 = 660, and 562 * 0.75 = 421.5, which is expected as 422.
  EXPECT_EQ(e.g()->WindowWidth(), 660);
  EXPECT_EQ(e.g()->WindowHeight(), 422);
  ASSERT_FALSE(e.platform.windowSizes.empty());
  EXPECT_EQ(e.platform.windowSizes.back(), (std::pair<int, int>{660, 422}));
  menu->OpenMenu(kButton);
  EXPECT_EQ(Checked(menu->Menu()), (std::set<int>{osmivane::kDawColourAccent, 7}));
  // The scale changes here without the menu being told, so the mark can only be right if every
  // opening asks getScale again.
  e.g()->Resize(880, 562, 1.3f);
  menu->OpenMenu(kButton);
  EXPECT_EQ(Checked(menu->Menu()), (std::set<int>{osmivane::kDawColourAccent}));
  e.g()->Resize(880, 562, 1.26f);
  menu->OpenMenu(kButton);
  EXPECT_EQ(Checked(menu->Menu()), (std::set<int>{osmivane::kDawColourAccent, 9}));
}

}  // namespace
}  // namespace editor_header_test
