// Menus, text entry and message boxes drawn in the window.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/graphics/graphics_fixture.h"

namespace graphics_test {
namespace {

using K = IGraphics::Key;

// The defaults let a case write {K::End} for a bare key. The flags come in the order ctrl, shift,
// so shift alone is {K::Left, "", false, true}.
struct Keys {
  Keys(K k, std::string t = "", bool c = false, bool s = false) : key(k), text(std::move(t)), ctrl(c), shift(s) {}
  K key;
  std::string text;
  bool ctrl;
  bool shift;
};

struct EntryCase {
  const char* name;
  const char* start;
  int limit;
  const char* clipboard;
  std::vector<Keys> keys;
  const char* committed;
};

class TextEntry : public testing::TestWithParam<EntryCase> {};

// Enter is sent here, so a case lists only the keys before it. The owner has no parameter, and the
// log must hold exactly one line, so a second answer or a stray host edit fails the case.
TEST_P(TextEntry, CommitsWhatWasTyped) {
  const EntryCase& c = GetParam();
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40});
  owner->SetTextEntryLength(c.limit);
  e.platform.clipboard = c.clipboard;
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), c.start);
  for (const Keys& k : c.keys) {
    IMouseMod mod;
    mod.C = k.ctrl;
    mod.S = k.shift;
    e.g.OnKey(k.key, k.text, mod);
  }
  e.g.OnKey(K::Enter, "", {});
  EXPECT_EQ(e.log, Log{std::string("F entry ") + c.committed});
  EXPECT_FALSE(e.g.IsTextEntryOpen());
}

// An entry opens with its text selected, so cases that edit the start text first press End or Home
// to drop the selection. For "abcd", End and two shifted Lefts select "cd", and Z gives "abZ". In
// the caret case the first character takes two bytes in UTF-8, so two Lefts reach the start only
// when stepping by character. The literal "a\x01" "b" is split because \x01b would be read as one
// hex escape.
const EntryCase kEntryCases[] = {
    {"typing_replaces_the_preselected_text", "old", 64, "", {{K::Other, "a"}, {K::Other, "b"}}, "ab"},
    {"utf8_backspace_removes_one_character", "", 64, "", {{K::Other, "\u00e9"}, {K::Other, "\u20ac"}, {K::Backspace}}, "\u00e9"},
    {"caret_moves_over_whole_characters", "", 64, "", {{K::Other, "\u00b7x"}, {K::Left}, {K::Left}, {K::Other, "<"}}, "<\u00b7x"},
    {"shift_left_selects_then_typing_replaces", "abcd", 64, "", {{K::End}, {K::Left, "", false, true}, {K::Left, "", false, true}, {K::Other, "Z"}}, "abZ"},
    {"home_inserts_at_the_start", "bc", 64, "", {{K::Home}, {K::Other, "a"}}, "abc"},
    {"ctrl_v_pastes_with_line_breaks_as_spaces", "", 64, "srt://a\nb", {{K::Other, "v", true}}, "srt://a b"},
    {"paste_stops_at_the_length_limit", "", 4, "123456", {{K::Other, "v", true}}, "1234"},
    {"ctrl_a_selects_all", "abc", 64, "", {{K::End}, {K::Other, "a", true}, {K::Delete}}, ""},
    {"control_characters_are_not_typed", "", 64, "", {{K::Other, "a\x01" "b"}}, "ab"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, TextEntry, testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The last argument of CreateTextEntry, 0, equals the owner's parameter index. The typed -6
// replaces the selected "0" and lies within the range -60 to 12, so it arrives unclamped. The log
// shows one complete host gesture and no "F entry" line.
TEST(TextEntryCommit, GoesToTheParameterParserWhenTheValueIndexNamesIt) {
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40}, 0);
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), "0", 0);
  e.g.OnKey(K::Other, "-6", {});
  e.g.OnKey(K::Enter, "", {});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(0)->Value(), -6.0);
  EXPECT_EQ(e.log, (Log{"begin 0", "perform 0", "end 0"}));
}

// "PCM" is the second name given to InitEnum, hence the value 1.
TEST(TextEntryCommit, EnumeratedParameterTakesItsDisplayText) {
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40}, 1);
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), "AAC", 1);
  e.g.OnKey(K::Other, "PCM", {});
  e.g.OnKey(K::Enter, "", {});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(1)->Value(), 1.0);
}

// Text that does not parse must not even open a gesture, so the log stays empty.
TEST(TextEntryCommit, UnreadableTextLeavesTheParameter) {
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40}, 0);
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), "0", 0);
  e.g.OnKey(K::Other, "loud", {});
  e.g.OnKey(K::Enter, "", {});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(0)->Value(), 0.0);
  EXPECT_TRUE(e.log.empty());
}

// The owner is bound to parameter 0, yet the value index decides the route. 12 is a valid level,
// so an entry sent to the parameter by mistake would show in its value.
TEST(TextEntryCommit, OtherValueIndexGoesToTheOwner) {
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40}, 0);
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), "12", kNoValIdx);
  e.g.OnKey(K::Enter, "", {});
  EXPECT_EQ(e.log, Log{"F entry 12"});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(0)->Value(), 0.0);
}

// No selecting key is needed, since the whole start text is selected on opening.
TEST(TextEntryCopy, CtrlCPutsTheSelectionOnTheClipboard) {
  Editor e;
  LoggingControl* owner = e.Add("F", {10, 10, 210, 40});
  e.g.CreateTextEntry(*owner, {}, owner->GetRECT(), "copy me");
  IMouseMod ctrl;
  ctrl.C = true;
  e.g.OnKey(K::Other, "c", ctrl);
  EXPECT_EQ(e.platform.clipboard, "copy me");
}

// The menu's card is the first thing it draws.
IRECT MenuCard(Editor& e) {
  // Recording has to start before Draw, and TakeRecording then yields the calls of that one pass.
  e.g.StartRecording();
  e.g.Draw(e.g.GetBounds());
  for (const DrawCall& call : e.g.TakeRecording()) {
    // The card is recognised by its fill colour, so this value must follow the menu's drawing
    // code. Without a match the result is an empty rectangle.
    if (call.op == "FillRoundRect" && call.color == IColor(255, 34, 34, 34)) return call.rect;
  }
  return {};
}

// LoggingControl draws no text, so with only such controls attached the strings are the menu's
// own, in drawing order.
std::vector<std::string> MenuTexts(Editor& e) {
  e.g.StartRecording();
  e.g.Draw(e.g.GetBounds());
  std::vector<std::string> texts;
  for (const DrawCall& call : e.g.TakeRecording()) {
    if (call.op == "DrawText") texts.push_back(call.text);
  }
  return texts;
}

// The anchor ends at 550 in a window 562 high, leaving 12 units for three rows of 22, so the card
// must end at or above the anchor's top, 530. Only 80 units remain to the right of its left edge,
// which tests the horizontal limit.
TEST(PopupMenu, OpensAboveWhenThereIsNoRoomBelowAndStaysInside) {
  Editor e;
  LoggingControl* owner = e.Add("M", {800, 530, 870, 550});
  IPopupMenu menu({"A long entry of the menu", "Two", "Three"});
  e.g.CreatePopupMenu(*owner, menu, owner->GetRECT());
  const IRECT card = MenuCard(e);
  EXPECT_LE(card.B, 530.0f);
  EXPECT_LE(card.R, 880.0f);
  EXPECT_GE(card.L, 0.0f);
}

// 60 rows of 22 need 1320 units against a window height of 562. The wheel step of -100 is meant to
// overshoot: scrolling must stop with "Item 59" as the last text drawn, and "Item 0" must no
// longer be drawn first.
TEST(PopupMenu, TallerThanTheWindowScrolls) {
  Editor e;
  LoggingControl* owner = e.Add("M", {10, 10, 110, 30});
  IPopupMenu menu;
  for (int i = 0; i < 60; ++i) menu.AddItem(("Item " + std::to_string(i)).c_str());
  e.g.CreatePopupMenu(*owner, menu, owner->GetRECT());
  const IRECT card = MenuCard(e);
  EXPECT_GE(card.T, 0.0f);
  EXPECT_LE(card.B, 562.0f);
  const auto before = MenuTexts(e);
  EXPECT_EQ(before.front(), "Item 0");
  e.g.OnMouseWheel(50, 50, -100.0f);
  const auto after = MenuTexts(e);
  EXPECT_EQ(after.back(), "Item 59");
  EXPECT_NE(after.front(), "Item 0");
}

// The second answer finds no open menu and must leave the log alone.
TEST(PopupMenu, AnsweredOnceWithTheChosenItem) {
  Editor e;
  LoggingControl* owner = e.Add("M", {10, 10, 110, 30});
  IPopupMenu menu({"One", "Two"});
  e.g.CreatePopupMenu(*owner, menu, owner->GetRECT());
  e.g.AnswerPopupMenu(1);
  e.g.AnswerPopupMenu(0);
  EXPECT_EQ(e.log, Log{"M menu 1"});
}

// The chosen index counts titles and disabled items too, so "On" is 2. The first two presses must
// also leave the menu open, or the third could not choose anything.
TEST(PopupMenu, ClickChoosesOnlyChoosableItems) {
  Editor e;
  LoggingControl* owner = e.Add("M", {10, 10, 110, 30});
  IPopupMenu menu;
  menu.AddItem("Title", IPopupMenu::Item::kTitle);
  menu.AddItem("Off", IPopupMenu::Item::kDisabled);
  menu.AddItem("On");
  e.g.CreatePopupMenu(*owner, menu, owner->GetRECT());
  // Items are 22 high below a 4 margin, starting at the anchor's bottom (30).
  e.g.OnMouseDown(40, 30 + 4 + 11, {});
  // Offsets 11, 33 and 55 are the middles of the three rows, for example 22 + 11 = 33 for the
  // second, which puts this press at y = 67.
  e.g.OnMouseDown(40, 30 + 4 + 33, {});
  EXPECT_TRUE(e.log.empty());
  e.g.OnMouseDown(40, 30 + 4 + 55, {});
  EXPECT_EQ(e.log, Log{"M menu 2"});
}

// ShowMessageBox returns only once its loop has ended, so the answer has to be queued beforehand.
TEST(MessageBox, AnswersTheCallerFromTheNestedLoop) {
  Editor e;
  e.platform.boxAnswers = {kYES};
  EXPECT_EQ(e.g.ShowMessageBox("Replace it?", "Preset", kMB_YESNO), kYES);
  EXPECT_FALSE(e.g.IsMessageBoxOpen());
}

// With no answer queued the call must still return, and kNoResult keeps this apart from a button
// press.
TEST(MessageBox, NoAnswerPossibleGivesNoResult) {
  Editor e;
  EXPECT_EQ(e.g.ShowMessageBox("Saved.", "Preset", kMB_OK), kNoResult);
  EXPECT_FALSE(e.g.IsMessageBoxOpen());
}

// PumpEvents runs inside ShowMessageBox, so the controls are removed while that call is still on
// the stack. Exactly two pumps show that the loop ends right after the removal, well short of the
// limit of ten.
TEST(MessageBox, RemoveAllControlsInsideTheLoopClosesItWithoutAnAnswer) {
  struct RebuildingPlatform : GraphicsPlatform {
    IGraphics* g = nullptr;
    int pumps = 0;
    bool PumpEvents() override {
      if (++pumps == 2) g->RemoveAllControls();
      return pumps < 10;
    }
  };
  Editor e;
  RebuildingPlatform p;
  p.g = &e.g;
  e.g.SetPlatform(&p);
  EXPECT_EQ(e.g.ShowMessageBox("Replace it?", "Preset", kMB_YESNO), kNoResult);
  EXPECT_EQ(p.pumps, 2);
  EXPECT_FALSE(e.g.IsMessageBoxOpen());
}

// PumpEvents keeps returning true here, so it is the key that has to end the loop. Each pass
// builds a new Editor, so no box state carries over from Enter to Escape.
TEST(MessageBox, KeysAnswerIt) {
  struct KeyPlatform : GraphicsPlatform {
    IGraphics* g = nullptr;
    K key = K::Enter;
    bool PumpEvents() override {
      g->OnKey(key, "", {});
      return true;
    }
  };
  for (auto [key, expected] : {std::pair{K::Enter, kYES}, std::pair{K::Escape, kNO}}) {
    Editor e;
    KeyPlatform p;
    p.g = &e.g;
    p.key = key;
    e.g.SetPlatform(&p);
    EXPECT_EQ(e.g.ShowMessageBox("Replace it?", "Preset", kMB_YESNO), expected);
  }
}

}  // namespace
}  // namespace graphics_test
