// The controls answering the pointer and the keyboard through the graphics'
// own dispatch: menus, segments, pills, the knob's gesture, typed values,
// text entries, the hold button and the attribution's link.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/controls/attribution_control.h"
#include "editor/controls/dropdown_control.h"
#include "editor/controls/hold_button_control.h"
#include "editor/controls/ndi_vendor.h"
#include "editor/controls/pill_toggle_control.h"
#include "editor/controls/ring_knob_control.h"
#include "editor/controls/note_control.h"
#include "editor/controls/segment_control.h"
#include "editor/controls/shade_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/text_field_limits.h"
#include "editor/controls/typed_caption_control.h"
#include "tests/editor_controls/controls_fixture.h"
#include "tests/support/stand_in_browser.h"

namespace editor_controls_test {
namespace {

using namespace osmivane;
using namespace osmivane::stream_panel;
using K = IGraphics::Key;
using Entries = std::vector<DropdownControl::Entry>;

// ---- dropdown menus

struct MenuCase {
  // Becomes the last part of the test's full name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  // A position in the whole entry list, counting separators and titles, so 5 means the entry with
  // id 56 and not the fifth choosable one.
  int answer;  // item to choose, -1 dismisses
  std::vector<int32_t> chosen;
};

class DropdownMenu : public testing::TestWithParam<MenuCase> {};

// Opens the menu with a real press, answers it by position, and compares the ids the callback
// received. Comparing the whole list also catches a callback that runs twice for one answer.
TEST_P(DropdownMenu, ItemIndexMapsToTheEntrysId) {
  Editor e;
  std::vector<int32_t> chosen;
  // An empty label makes a separator; in the third number 2 marks a title and 1 a disabled item.
  // "Gone" has no flag but a negative id, while "Muted" has a good id but is disabled, so the two
  // reasons for calling nothing are tested apart. The last position is 7, which makes answer 8 the
  // first one past the end.
  const Entries entries{{"Stereo", 10, 4}, {"", -1, 0},     {"Pairs", -1, 2}, {"3\u20134", 34, 0},
                        {"", -1, 0},       {"5\u20136", 56, 0}, {"Gone", -1, 0}, {"Muted", 70, 1}};
  auto* dropdown = e.Add(new DropdownControl({100, 100, 280, 126}, kStyle, kOrange, [] { return DropdownControl::Shown{"x"}; },
                                             [&] { return entries; }, [&](int32_t id) { chosen.push_back(id); }));
  e.Frame();
  e.Click(150, 110);
  ASSERT_TRUE(e.g.IsPopupMenuOpen());
  e.g.AnswerPopupMenu(GetParam().answer);
  EXPECT_EQ(chosen, GetParam().chosen);
  // Answered (or refused) once: titles, separators and disabled items
  // cannot be chosen, and leave the menu open.
  if (GetParam().answer < 0) {
    // Checked for the dismissal only, since a refused answer leaves the menu open and the rows
    // with a valid answer are judged by their ids.
    EXPECT_FALSE(e.g.IsPopupMenuOpen());
  }
  (void)dropdown;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DropdownMenu,
    testing::Values(MenuCase{"first", 0, {10}},
                    // Two separators and a title before it: the fourth item gives the fourth id.
                    MenuCase{"fourthItem", 3, {34}}, MenuCase{"afterTheSecondSeparator", 5, {56}},
                    MenuCase{"negativeIdCallsNothing", 6, {}}, MenuCase{"title", 2, {}},
                    MenuCase{"separator", 1, {}}, MenuCase{"disabled", 7, {}}, MenuCase{"dismissed", -1, {}},
                    MenuCase{"pastTheEnd", 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the selection handler directly, because answering through the graphics would stop these
// positions before they reached the control. With one entry only position 0 is valid, so -1, 1 and
// 5 cover below, just past and far past the list.
TEST(Dropdown, LateAnswerOutsideTheItemsCallsNothing) {
  // What no click can produce: an answer naming no item.
  Editor e;
  int calls = 0;
  auto* dropdown = e.Add(new DropdownControl({100, 100, 280, 126}, kStyle, kOrange, [] { return DropdownControl::Shown{}; },
                                             [] { return Entries{{"A", 1, 0}}; }, [&](int32_t) { ++calls; }));
  e.Click(150, 110);
  IPopupMenu menu(std::vector<std::string>{"A"});
  for (const int index : {-1, 1, 5}) {
    menu.SetChosenItemIdx(index);
    dropdown->OnPopupMenuSelection(&menu, -1);
  }
  // A null menu is how the graphics library reports a popup closed without a choice, so the
  // handler must check the pointer before asking it for an index.
  dropdown->OnPopupMenuSelection(nullptr, -1);
  EXPECT_EQ(calls, 0);
}

TEST(Dropdown, RightClickOrDisabledOpensNoMenuAndEmptyListsOpenEmpty) {
  Editor e;
  // Both locals are captured by reference, so the test can change what the dropdown is told while
  // it is attached. The two flags are warn and disabled, in that order.
  DropdownControl::Shown shown{"x", false, false};
  Entries entries;
  e.Add(new DropdownControl({100, 100, 280, 126}, kStyle, kOrange, [&] { return shown; }, [&] { return entries; },
                            [](int32_t) {}));
  e.Frame();
  e.Click(150, 110, Editor::Right());
  EXPECT_FALSE(e.g.IsPopupMenuOpen());
  e.Click(150, 110);
  EXPECT_TRUE(e.g.IsPopupMenuOpen()) << "an empty menu still opens";
  // Closes the empty menu first; left open, it would make the final check on the disabled dropdown
  // fail for the wrong reason.
  e.g.AnswerPopupMenu(-1);
  shown.disabled = true;
  // The control learns of the disabled state by polling its callback during a frame. Without this
  // frame the next press would still meet the enabled dropdown.
  e.Frame();
  e.Click(150, 110);
  EXPECT_FALSE(e.g.IsPopupMenuOpen());
}

// The note and the shade are attached after the dropdown and cover the point (150, 110), so they
// are found first when the press is dispatched. The menu opens only if both let the pointer
// through, which matters as the shade here is showing and covers the whole editor.
TEST(ShadeAndNote, NeverTakeAClickFromTheControlsUnderThem) {
  Editor e;
  e.Add(new DropdownControl({100, 100, 280, 126}, kStyle, kOrange, [] { return DropdownControl::Shown{"x"}; },
                            [] { return Entries{{"A", 1, 0}}; }, [](int32_t) {}));
  e.Add(new NoteControl({90, 90, 300, 140}, kStyle, [] { return std::string("over the box"); }));
  e.Add(new ShadeControl({0, 0, 880, 562}, [] { return true; }));
  e.Frame();
  e.Click(150, 110);
  EXPECT_TRUE(e.g.IsPopupMenuOpen());
}

// ---- segments: SEND (100..174), gap, RECEIVE (180..266) on Mode

struct SegmentPress {
  const char* name;
  // Played in order, each followed by its own release. The flag picks the double-click entry
  // point, as a platform reports the second press of a quick pair there and not as another mouse
  // down.
  std::vector<std::pair<float, bool>> presses;  // x, double click
  IMouseMod mod;
  double value;
  // Counts value changes sent to the host, not presses: pressing the selected segment must add
  // nothing here.
  int performs;
};

class SegmentPresses : public testing::TestWithParam<SegmentPress> {};

// Checks the control, the parameter and the host log together, so a segment that looks chosen but
// never reached the parameter is caught.
TEST_P(SegmentPresses, ChooseAnotherSegmentOnly) {
  const SegmentPress& c = GetParam();
  Editor e;
  // The widths place the segments: 100 + 74 ends SEND at 174, a gap of 6 follows, and RECEIVE runs
  // from 180 to 266. The control itself reaches to 400, so a press at 300 does arrive and must be
  // ignored.
  auto* seg = e.Add(new SegmentControl({100, 100, 400, 126}, kMode, {"SEND", "RECEIVE"}, {74, 86}, kCentred, kAccent));
  for (const auto& [x, dbl] : c.presses) {
    if (dbl) {
      e.g.OnMouseDblClick(x, 110, c.mod);
    } else {
      e.g.OnMouseDown(x, 110, c.mod);
    }
    e.g.OnMouseUp(x, 110, c.mod);
  }
  EXPECT_DOUBLE_EQ(seg->GetValue(), c.value);
  // The same number serves both checks because the parameter has two values: index 1 of 0..1 is
  // also 1.0 when normalized. A mode with three values would need separate expectations.
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(kMode)->Value(), c.value);
  // Only the "perform" lines are counted, since a press that changes nothing may still log a begin
  // and an end.
  EXPECT_EQ(std::count_if(e.log.begin(), e.log.end(), [](const std::string& s) { return s.rfind("perform", 0) == 0; }),
            c.performs);
}

// In "doubleOnOther" the second press lands on the segment just chosen, so one change is sent and
// the value stays 1. In "quickBackAndForth" it lands on the other segment, giving two changes and
// a value back at 0.
INSTANTIATE_TEST_SUITE_P(
    Presses, SegmentPresses,
    testing::Values(SegmentPress{"other", {{200, false}}, Editor::Left(), 1.0, 1},
                    SegmentPress{"selected", {{120, false}}, Editor::Left(), 0.0, 0},
                    SegmentPress{"gap", {{177, false}}, Editor::Left(), 0.0, 0},
                    SegmentPress{"pastTheLastSegment", {{300, false}}, Editor::Left(), 0.0, 0},
                    SegmentPress{"right", {{200, false}}, Editor::Right(), 0.0, 0},
                    // A double click is a second click, never a return to the default.
                    SegmentPress{"doubleOnOther", {{200, false}, {200, true}}, Editor::Left(), 1.0, 1},
                    SegmentPress{"quickBackAndForth", {{200, false}, {120, true}}, Editor::Left(), 0.0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// With a single segment there is no step between segments to divide the range by, so the index
// must come out as 0 without a division by zero. The press still opens and closes a gesture on
// parameter 1, but no value is sent.
TEST(Segment, OneSegmentIsAlwaysSelected) {
  Editor e;
  auto* seg = e.Add(new SegmentControl({100, 100, 400, 126}, kMode, {"ONLY"}, {74}, kCentred, kAccent));
  e.Click(120, 110);
  EXPECT_EQ(seg->SelectedIndex(), 0);
  EXPECT_EQ(e.log, (Log{"begin 1", "end 1"}));
}

// ---- pills: any button flips, a double click flips again

struct PillPress {
  const char* name;
  std::vector<std::pair<IMouseMod, bool>> presses;
  // The full log in order, so a begin without its end, or a value sent outside the pair, fails the
  // case.
  Log host;
};

class PillPresses : public testing::TestWithParam<PillPress> {};

// Every press must be a complete gesture of its own: begin, one new value, end. A host that
// records automation relies on that pairing.
TEST_P(PillPresses, AnyButtonFlipsAndTheHostHearsIt) {
  Editor e;
  e.Add(new PillToggleControl({100, 100, 200, 124}, kBypass, "ACTIVE", "BYPASSED", kCentred, 1.0f, kAccent, true));
  for (const auto& [mod, dbl] : GetParam().presses) {
    if (dbl) {
      e.g.OnMouseDblClick(150, 110, mod);
    } else {
      e.g.OnMouseDown(150, 110, mod);
    }
    e.g.OnMouseUp(150, 110, mod);
  }
  EXPECT_EQ(e.log, GetParam().host);
}

// The modifier has no flag for the left or the right button set, which is how this test stands for
// the middle one.
IMouseMod Middle() { return {}; }

// The double click gives two full gestures, 1 and then 0, so a fast pair of presses ends where it
// began.
INSTANTIATE_TEST_SUITE_P(
    Presses, PillPresses,
    testing::Values(PillPress{"left", {{Editor::Left(), false}}, {"begin 2", "perform 2 1", "end 2"}},
                    PillPress{"right", {{Editor::Right(), false}}, {"begin 2", "perform 2 1", "end 2"}},
                    PillPress{"middle", {{Middle(), false}}, {"begin 2", "perform 2 1", "end 2"}},
                    PillPress{"doubleClick",
                              {{Editor::Left(), false}, {Editor::Left(), true}},
                              {"begin 2", "perform 2 1", "end 2", "begin 2", "perform 2 0", "end 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- knob and typed caption on the level (-60..12 dB)

struct KnobAndCaption : Editor {
  RingKnobControl* knob;
  typed_value::TypedCaptionControl* caption;
  // Both controls sit on the level parameter, so a change made through one has to show in the
  // other. The first frame lets them draw and take the parameter's value; the log is cleared
  // afterwards so the tests see only what their own input caused.
  KnobAndCaption() {
    IVStyle style;
    knob = Add(new RingKnobControl({100, 394, 160, 454}, kLevel, style, {36, 250, 250, 250}));
    caption = Add(new typed_value::TypedCaptionControl({78, 480, 182, 494}, kLevel, kCentred, kCentred));
    Frame();
    log.clear();
  }
  // Clicks the caption, sends the text as one key event and commits with Enter. The text replaces
  // the prefilled value, as otherwise "3 dB" would be appended to the old number. The assertion
  // leaves only this helper when it fails, not the calling test, which then goes on to its own
  // checks.
  void Type(const std::string& text) {
    Click(130, 487);
    ASSERT_EQ(g.GetControlInTextEntry(), caption);
    g.OnKey(K::Other, text, {});
    g.OnKey(K::Enter, "", {});
  }
};

// The press starts at the knob's centre and two moves of 10 units upwards follow, so the log must
// be begin, two values and end. A begin and end for each move would give the host several undo
// steps for one drag.
TEST(Knob, DragIsOneGestureAndDoubleClickReturnsToTheDefault) {
  KnobAndCaption e;
  e.g.OnMouseDown(130, 424, Editor::Left());
  e.g.OnMouseMove(130, 414, {});
  e.g.OnMouseMove(130, 404, {});
  e.g.OnMouseUp(130, 404, Editor::Left());
  ASSERT_EQ(e.log.size(), 4u);
  EXPECT_EQ(e.log.front(), "begin 0");
  EXPECT_EQ(e.log[1].rfind("perform 0 ", 0), 0u);
  EXPECT_EQ(e.log[2].rfind("perform 0 ", 0), 0u);
  EXPECT_EQ(e.log.back(), "end 0");
  EXPECT_GT(e.delegate.GetParam(kLevel)->Value(), 0.0);
  // Compared before any new frame runs, so the caption must have been updated during the drag and
  // not by a later poll.
  EXPECT_DOUBLE_EQ(e.caption->GetValue(), e.knob->GetValue()) << "the caption follows the drag";
  e.log.clear();
  e.g.OnMouseDblClick(130, 424, Editor::Left());
  e.g.OnMouseUp(130, 424, Editor::Left());
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(kLevel)->Value(), 0.0);
  // Begin, one value and end: the return to the default is a gesture like any other, so the host
  // hears of it.
  EXPECT_EQ(e.log.size(), 3u);
}

struct TypedCase {
  const char* name;
  std::string typed;
  double level;  // what the parameter holds after
  // Separates a refused text from one that happens to give the old value, which the level alone
  // could not tell.
  bool sent;
};

class TypedValue : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedValue, MovesTheKnobAtOnceOrChangesNothing) {
  KnobAndCaption e;
  // Starts away from the default of 0, so a refused text that wrongly reset the parameter would
  // show. Setting the parameter directly bypasses the controls, hence the frame that follows to
  // let them pick up -20.
  e.delegate.GetParam(kLevel)->Set(-20.0);
  e.Frame();
  e.log.clear();
  e.Type(GetParam().typed);
  const IParam& level = *e.delegate.GetParam(kLevel);
  // A small tolerance is allowed because the typed number goes through the 0..1 range and back:
  // -6.5 becomes 53.5 / 72 and is then scaled up again.
  EXPECT_NEAR(level.Value(), GetParam().level, 1e-9);
  // No frame has run: the knob shows the value already.
  EXPECT_DOUBLE_EQ(e.knob->GetValue(), level.GetNormalized());
  const bool sent = std::any_of(e.log.begin(), e.log.end(), [](const std::string& l) { return l.rfind("perform", 0) == 0; });
  EXPECT_EQ(sent, GetParam().sent);
  const auto calls = e.Frame();
  bool captionShowsIt = false;
  // Looks for the caption's text among the recorded draw calls, so what is checked is what the
  // user would see and not the control's stored value.
  for (const DrawCall& c : calls) captionShowsIt |= c.text == level.GetDisplay() + " dB";
  EXPECT_TRUE(captionShowsIt);
}

// The first case uses the typographic minus sign and a decimal comma, and must give -6.5. "99" is
// held to the maximum of 12 and still sent, whereas "-inf" is not clamped to -60 but refused like
// plain letters.
INSTANTIATE_TEST_SUITE_P(Texts, TypedValue,
                         testing::Values(TypedCase{"minusSignAndComma", "\u22126,5", -6.5, true},
                                         TypedCase{"withUnit", "3 dB", 3.0, true},
                                         TypedCase{"clamped", "99", 12.0, true},
                                         TypedCase{"minusInfinity", "-inf", -20.0, false},
                                         TypedCase{"lettersOnly", "abc", -20.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The begin is logged when the entry opens and the end when it closes, so even a cancelled entry
// must close its gesture; otherwise the host would take the parameter as still being edited.
TEST(TypedCaption, OpensOnDoubleClickPrefilledAndNotOverAnotherEntry) {
  KnobAndCaption e;
  e.g.OnMouseDblClick(130, 487, Editor::Left());
  e.g.OnMouseUp(130, 487, Editor::Left());
  ASSERT_EQ(e.g.GetControlInTextEntry(), e.caption);
  e.g.OnKey(K::Escape, "", {});
  EXPECT_FALSE(e.g.IsTextEntryOpen());
  EXPECT_EQ(e.log, (Log{"begin 0", "end 0"})) << "a cancelled entry sends nothing";
  // Right button: no entry.
  e.Click(130, 487, Editor::Right());
  EXPECT_FALSE(e.g.IsTextEntryOpen());
}

// ---- text fields

struct Fields : Editor {
  std::string host = "old.example";
  std::string port = "9000";
  std::vector<std::string> hostSets;
  std::vector<std::string> portSets;
  TextFieldControl* hostField;
  TextFieldControl* portField;
  // The callbacks capture this, so the object must stay where it was built and not be copied or
  // moved. The setters only record what they get and leave host and port alone, so a field goes on
  // showing the old text after a commit.
  Fields() {
    hostField = Add(new TextFieldControl({100, 100, 300, 126}, kStyle, kStyle, [this] { return host; },
                                         [this](const std::string& s) { hostSets.push_back(s); }, kHostFieldMaxLength,
                                         false, nullptr, nullptr));
    portField = Add(new TextFieldControl({100, 140, 200, 166}, kStyle, kStyle, [this] { return port; },
                                         [this](const std::string& s) { portSets.push_back(s); },
                                         kNumberFieldMaxLength, false, nullptr, nullptr));
    Frame();
  }
};

// The spaces around the name must survive: trimming is left to whoever receives the text, and the
// field hands on exactly what was typed.
TEST(TextField, CommitHandsTheTextOnAsTyped) {
  Fields f;
  f.Click(150, 110);
  ASSERT_EQ(f.g.GetControlInTextEntry(), f.hostField);
  f.g.OnKey(K::Other, " new.example ", {});
  f.g.OnKey(K::Enter, "", {});
  EXPECT_EQ(f.hostSets, (std::vector<std::string>{" new.example "}));
  EXPECT_TRUE(f.g.OnFrame()) << "the field redraws";
}

// Even without a new value the field has to be drawn again, because the entry box covered it while
// open.
TEST(TextField, CancelCallsNoSetterButRedraws) {
  Fields f;
  f.Click(150, 110);
  f.g.OnKey(K::Other, "typed", {});
  f.g.OnKey(K::Escape, "", {});
  EXPECT_TRUE(f.hostSets.empty());
  EXPECT_FALSE(f.g.IsTextEntryOpen());
  f.g.StartRecording();
  EXPECT_TRUE(f.g.OnFrame());
}

// The first press on the port field is used up by closing the host entry, which commits its text
// as Enter would. Opening the second field therefore takes another press.
TEST(TextField, PressOnAnotherFieldEndsTheEntryAndIsNotDelivered) {
  Fields f;
  f.Click(150, 110);
  f.g.OnKey(K::Other, "a.example", {});
  f.Click(150, 150);
  EXPECT_EQ(f.hostSets, (std::vector<std::string>{"a.example"}));
  EXPECT_FALSE(f.g.IsTextEntryOpen()) << "the second field opened nothing";
  EXPECT_TRUE(f.portSets.empty());
  f.Click(150, 150, Editor::Right());
  EXPECT_FALSE(f.g.IsTextEntryOpen()) << "right press opens nothing";
}

struct LimitCase {
  const char* name;
  int maxLength;
  std::string pasted;
  // Given in characters and not bytes, so it can be lower than the length of the text the setter
  // receives.
  size_t characters;  // code points that reach the setter
};

class EntryLimits : public testing::TestWithParam<LimitCase> {};

size_t CodePoints(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A caller address as this plug-in copies it: the stream id and a 79-byte
// passphrase percent-encoded.
const std::string kLongCallerUrl = "srt://192.168.1.20:9000?mode=caller&streamid=" + Repeat("%23%21", 20) +
                                   "&passphrase=" + Repeat("%26%3D%25", 26) + "x&latency=120";

// Pastes with Ctrl+V rather than typing, since a paste brings in the whole text at once and the
// limit has to cut it.
TEST_P(EntryLimits, TheEntryCountsCharacters) {
  const LimitCase& c = GetParam();
  Editor e;
  std::string got;
  e.Add(new TextFieldControl({100, 100, 300, 126}, kStyle, kStyle, [] { return std::string(); },
                             [&](const std::string& s) { got = s; }, c.maxLength, true, nullptr, nullptr));
  e.Click(150, 110);
  e.platform.clipboard = c.pasted;
  IMouseMod ctrl;
  ctrl.C = true;
  e.g.OnKey(K::Other, "v", ctrl);
  e.g.OnKey(K::Enter, "", {});
  EXPECT_EQ(CodePoints(got), c.characters);
  // What arrives must be the start of the pasted text, so the surplus is dropped from the end and
  // nothing is altered on the way.
  EXPECT_EQ(got, c.pasted.substr(0, got.size()));
}

// Ninety two-byte letters are 180 bytes, and 79 of them pass as 158 bytes; a limit in bytes would
// have stopped after 39. The caller address is plain ASCII, so its size is also its character
// count, and it must arrive whole.
INSTANTIATE_TEST_SUITE_P(
    Fields, EntryLimits,
    testing::Values(LimitCase{"passphrase", kPassphraseFieldMaxLength, std::string(100, 'a'), 79},
                    // Characters, not bytes: the transports judge the bytes.
                    LimitCase{"passphraseTwoByteLetters", kPassphraseFieldMaxLength, Repeat("\u00e9", 90), 79},
                    LimitCase{"streamId", kTextFieldMaxLength, std::string(300, 's'), 255},
                    LimitCase{"pastedCallerAddress", kHostFieldMaxLength, kLongCallerUrl, kLongCallerUrl.size()},
                    LimitCase{"port", kNumberFieldMaxLength, "123456789", 8}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the address case above: the text is 424 bytes long, so it would fail if the host field
// were limited to 255. Should the sample be shortened below that, this test says so.
TEST(EntryLimits, TheCopiedCallerAddressIsLongerThanTheOldLimit) { EXPECT_GT(kLongCallerUrl.size(), 255u); }

// ---- hold button

struct HoldCase {
  const char* name;
  IMouseMod press;
  float releaseX;
  // The callback's arguments in order, true for shown and false for hidden.
  std::vector<bool> calls;
};

class HoldButton : public testing::TestWithParam<HoldCase> {};

// The release is reported wherever the pointer is by then, because a missed one would leave the
// held state on for good.
TEST_P(HoldButton, ReportsTheHoldAndAlwaysTheRelease) {
  Editor e;
  std::vector<bool> calls;
  e.Add(new HoldButtonControl({804, 275, 850, 295}, "Show", kCentred, [&](bool on) { calls.push_back(on); }));
  e.g.OnMouseDown(820, 285, GetParam().press);
  e.g.OnMouseMove(GetParam().releaseX, 285, GetParam().press);
  e.g.OnMouseUp(GetParam().releaseX, 285, GetParam().press);
  EXPECT_EQ(calls, GetParam().calls);
}

// The button spans 804 to 850, so a release at 400 is well outside it. A right press never reports
// true, yet its release still reports false, so receivers must accept a false with no true before
// it.
INSTANTIATE_TEST_SUITE_P(Presses, HoldButton,
                         testing::Values(HoldCase{"left", Editor::Left(), 820, {true, false}},
                                         HoldCase{"releasedOutside", Editor::Left(), 400, {true, false}},
                                         HoldCase{"rightRevealsNothing", Editor::Right(), 820, {false}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- attribution link, through a stand-in xdg-open first on PATH

class AttributionLink : public testing::Test {
 protected:
  std::string Opened() const { return mBrowser.Opened(); }
  osmivane::test::StandInBrowser mBrowser;
};

// Four clicks are made and only the last may open the site. The recorded output must be exactly
// one address and one line break, so an early or repeated opening fails too.
TEST_F(AttributionLink, OnlyAPressOnTheDrawnLinkOpensTheVendorsSite) {
  Editor e;
  auto* a = e.Add(new AttributionControl({300, 527, 700, 543}, kCentred, kCentred));
  e.Click(690, 535);  // before the first draw: nothing
  e.Frame();
  // The link's place depends on the measured text and is known only after a draw, so the rectangle
  // is read after the frame.
  const IRECT link = a->LinkRect();
  ASSERT_FALSE(link.Empty());
  e.Click(link.L - 10, 535);               // on the notice
  e.Click(link.MW(), 535, Editor::Right());  // right button
  e.Click(link.MW(), 535);
  EXPECT_EQ(Opened(), std::string(kNdiVendorUrl) + "\n");
}

}  // namespace
}  // namespace editor_controls_test
