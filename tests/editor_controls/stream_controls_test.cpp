// The stream panel's status, feed-name, picker, listen-row, meter and
// dropout controls: what they poll, draw and hand on, with a clock moved by
// hand where time counts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/controls/copy_button_control.h"
#include "editor/controls/dropouts_control.h"
#include "editor/controls/feed_meter_control.h"
#include "editor/controls/feed_name_control.h"
#include "editor/controls/listen_address_control.h"
#include "editor/controls/source_picker_control.h"
#include "editor/controls/state_line_control.h"
#include "editor/controls/track_picker_control.h"
#include "tests/editor_controls/controls_fixture.h"
#include "tests/editor_controls/fake_clock.h"

namespace editor_controls_test {
namespace {

using namespace osmivane;
using namespace osmivane::stream_panel;

// A macro and not a constant, so that it joins neighbouring string literals: "Track 1 " DOT " AAC"
// is one literal. The two bytes are the UTF-8 form of the middle dot.
#define DOT "\xC2\xB7"
const IColor kWhite{255, 250, 250, 250};
// IColor takes alpha first, so this is opaque with red 255, green 90 and blue 90.
const IColor kRedText{255, 255, 90, 90};

// The open menu, one text per item: "-" a separator, then flags in
// brackets (T title, D disabled, C checked) and the label.
std::vector<std::string> MenuRows(const Editor& e) {
  // An empty result stands for no open menu as well as for a menu without items.
  std::vector<std::string> rows;
  const IPopupMenu* menu = e.g.GetOpenPopupMenu();
  if (!menu) return rows;
  // Titles and separators take a row too, so an index into the result is the same index that
  // AnswerPopupMenu takes in the tests below.
  for (int i = 0; i < menu->NItems(); ++i) {
    const IPopupMenu::Item& item = *menu->GetItem(i);
    if (item.GetIsSeparator()) {
      rows.push_back("-");
      continue;
    }
    std::string flags;
    if (item.GetIsTitle()) flags += "T";
    if (!item.GetEnabled()) flags += "D";
    if (item.GetChecked()) flags += "C";
    // The flags keep the order T, D, C, so a disabled and checked item starts with "[DC]"; an item
    // without flags is its bare label.
    rows.push_back((flags.empty() ? "" : "[" + flags + "]") + item.GetText());
  }
  return rows;
}

// Keeps the order of drawing, which lets tests compare whole lists or take back() for the text
// drawn last.
std::vector<std::string> Texts(const std::vector<DrawCall>& calls) {
  std::vector<std::string> out;
  for (const DrawCall& c : Only(calls, "DrawText")) out.push_back(c.text);
  return out;
}

// ---- status line

TEST(StateLineControl, SteadyBusyRedrawsTwiceASecondOtherLevelsNever) {
  for (int32_t level : {kStateIdle, kStateOk, kStateBusy, kStateError}) {
    SCOPED_TRACE(level);
    FakeClock clock;
    // The offset keeps the run clear of the half-second marks: it goes from 0.1 to about 2.1 s and
    // passes 0.5, 1.0, 1.5 and 2.0. From zero it would end right at 2.0, where the rounding of the
    // steps would decide the count.
    clock.Advance(0.1);
    StateLineControl c({28, 100, 366, 116}, kStyle, kStyle, kAccent, [&] { return StateLine{level, "Title", "detail"}; },
                       clock.Clock());
    // The first poll takes in the initial record; clearing after it leaves only changes made by
    // the clock to be counted.
    c.IsDirty();
    c.ClearDirty();
    int dirty = 0;
    for (int frame = 0; frame < 120; ++frame) {  // two seconds at 60 frames a second
      clock.Advance(1.0 / 60.0);
      // Nothing is cleared inside the loop, so a count of 4 also demands that IsDirty reports a
      // blink on one frame and does not stay set after it.
      if (c.IsDirty()) ++dirty;
    }
    EXPECT_EQ(dirty, level == kStateBusy ? 4 : 0);
  }
}

TEST(StateLineControl, ChangedRecordIsDirtyOnce) {
  FakeClock clock;
  StateLine line{kStateOk, "Sending", ""};
  StateLineControl c({28, 100, 366, 116}, kStyle, kStyle, kAccent, [&] { return line; }, clock.Clock());
  c.IsDirty();
  c.ClearDirty();
  EXPECT_FALSE(c.IsDirty());
  // The getter reads this variable through a reference, so the next poll sees the new detail. The
  // level and title stay the same: a change of detail alone must be enough.
  line.detail = "1 receiver";
  EXPECT_TRUE(c.IsDirty());
  c.ClearDirty();
  EXPECT_FALSE(c.IsDirty());
}

TEST(StateLineControl, DotHaloTitleAndDetail) {
  Editor e;
  FakeClock clock;
  StateLine line{kStateOk, "Sending", "2 receivers"};
  e.Add(new StateLineControl({28, 100, 366, 116}, kStyle, kStyle, kAccent, [&] { return line; }, clock.Clock()));
  auto calls = e.Frame();
  auto ellipses = Only(calls, "FillEllipse");
  ASSERT_EQ(ellipses.size(), 2u);
  // The dot is 8 wide and centred on the row: the middle of 100 to 116 is 108, which gives 104 to
  // 112. The halo has the same centre and reaches 3 further on each side, so it extends left of
  // the control's own edge at 28.
  EXPECT_EQ(ellipses[0].rect, (IRECT{28, 104, 36, 112}));
  EXPECT_EQ(ellipses[1].rect, (IRECT{25, 101, 39, 115}));
  EXPECT_EQ(ellipses[1].color.A, 63);
  auto texts = Only(calls, "DrawText");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rect.L, 45.0f);
  IRECT box;
  // The detail follows the title's measured width, so the expected position is measured in the
  // same style instead of being a fixed number.
  const float w = e.g.MeasureText(kStyle, "Sending", box);
  EXPECT_EQ(texts[1].text, DOT " 2 receivers");
  EXPECT_FLOAT_EQ(texts[1].rect.L, 45.0f + w + 6.0f);

  // Only the record changes; the same control must drop the halo, the detail and its dot, and turn
  // both dot and title red.
  line = {kStateError, "Sender lost", ""};
  calls = e.Frame();
  ASSERT_EQ(Only(calls, "FillEllipse").size(), 1u) << "no halo";
  EXPECT_EQ(Only(calls, "FillEllipse")[0].color, kRedText);
  EXPECT_EQ(Texts(calls), std::vector<std::string>{"Sender lost"}) << "no middle dot without a detail";
  EXPECT_EQ(Only(calls, "DrawText")[0].color, kRedText);
}

TEST(StateLineControl, BusyDotBlinksOrangeThenGrey) {
  Editor e;
  FakeClock clock;
  e.Add(new StateLineControl({28, 100, 366, 116}, kStyle, kStyle, kAccent, [] { return StateLine{kStateBusy, "Starting", ""}; },
                             clock.Clock()));
  EXPECT_EQ(Only(e.Frame(), "FillEllipse")[0].color, (IColor{255, 255, 157, 46}));
  // Only the clock moves here, by one blink phase, so the second frame depends on the control
  // redrawing without a changed record.
  clock.Advance(0.5);
  EXPECT_EQ(Only(e.Frame(), "FillEllipse")[0].color, (IColor{56, 250, 250, 250}));
}

// ---- feed name

// Notes wrap at the feed-name control's layout width, 338, in the Note style.
const IText kNote(11.0f, {107, 250, 250, 250}, "Roboto-Regular", EAlign::Near);

TEST(FeedNameControl, ClashWarningLineBreaksWithRoboto) {
  Editor e;
  // The order is name, note, warning, then the flag that turns the note red. The warning is long
  // enough to need two lines at the width of 338, which is 366 - 28.
  FeedName feed{"Vocals 2", "Follows the track name. Renaming the track renames the feed.",
                "Another Osmivane here also sends \"Vocals\". This one is \"Vocals 2\". After a reopen the two can "
                "swap: give the tracks unique names.",
                false};
  e.Add(new FeedNameControl({28, 214, 366, 332}, kStyle, kStyle, kNote, [&] { return feed; }));
  const auto texts = Only(e.Frame(), "DrawText");
  std::vector<std::string> got;
  for (const DrawCall& t : texts) got.push_back(t.text);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "FEED NAME", "Vocals 2", "Follows the track name. Renaming the track renames the feed.",
                     "Another Osmivane here also sends \"Vocals\". This one is \"Vocals 2\". After a reopen",
                     "the two can swap: give the tracks unique names."}));
  ASSERT_EQ(texts.size(), 5u);
  // One note line is 11 * 1.45 = 15.95 high, so the warning's first line is expected at 214 + 48 +
  // 15.95 + 4 = 281.95.
  const float line = 11.0f * 1.45f;
  EXPECT_FLOAT_EQ(texts[2].rect.T, 214 + 48);
  EXPECT_FLOAT_EQ(texts[3].rect.T, 214 + 48 + line + 4) << "one line height plus 4 below the note";
  EXPECT_EQ(texts[3].color, (IColor{255, 255, 157, 46}));
}

TEST(FeedNameControl, ErrorNoteIsRedAndAWarningAloneStartsAt52) {
  Editor e;
  FeedName feed{"Osmivane", "No NDI runtime.", "", true};
  e.Add(new FeedNameControl({28, 214, 366, 332}, kStyle, kStyle, kNote, [&] { return feed; }));
  auto texts = Only(e.Frame(), "DrawText");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].color, kRedText);
  // With the note empty its text is not drawn, so index 2 is now the warning. It starts at 214 +
  // 52 = 266, not at the 262 where a note would start.
  feed = {"Osmivane", "", "Numbered.", false};
  texts = Only(e.Frame(), "DrawText");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_FLOAT_EQ(texts[2].rect.T, 214 + 52);
}

// ---- source picker

struct Sources {
  // Empty means that nothing is chosen.
  std::string current;
  std::vector<std::string> names;
  std::vector<std::string> chosen;
  // Counts the calls of the names getter, to prove that drawing the placeholder does not ask for
  // the list.
  int namesCalls = 0;
};

// The callbacks hold s by reference, so a test can change the sources between frames, or while a
// menu is open, and read back what was chosen.
SourcePickerControl* AddPicker(Editor& e, Sources& s) {
  return e.Add(new SourcePickerControl({396, 160, 852, 186}, kStyle, kOrange, [&] { return s.current; },
                                       [&] {
                                         ++s.namesCalls;
                                         return s.names;
                                       },
                                       [&](const std::string& n) { s.chosen.push_back(n); }, "No NDI\xC2\xAE sources found yet"));
}

TEST(SourcePicker, NothingChosenShowsThePlaceholderWithoutAskingForNames) {
  Editor e;
  Sources s;
  AddPicker(e, s);
  const auto texts = Only(e.Frame(), "DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Pick a source");
  EXPECT_EQ(texts[0].color, kDimText);
  EXPECT_EQ(s.namesCalls, 0);
  // Opening the menu is what needs the names. With none to list, a disabled row takes their place,
  // so the menu is not left with a title alone.
  e.Click(400, 170);
  EXPECT_EQ(MenuRows(e), (std::vector<std::string>{"[T]On the network", "[D]No NDI\xC2\xAE sources found yet"}));
}

TEST(SourcePicker, ChosenSourceGoneIsOrangeAndRemembered) {
  Editor e;
  Sources s;
  s.current = "HOST (Mix)";
  s.names = {"A (1)", "B (2)"};
  AddPicker(e, s);
  const auto texts = Only(e.Frame(), "DrawText");
  EXPECT_EQ(texts[0].color, kOrange);
  e.Click(400, 170);
  EXPECT_EQ(MenuRows(e), (std::vector<std::string>{"[T]On the network", "A (1)", "B (2)", "-",
                                                   "[T]Remembered, not on the network now", "[C]HOST (Mix)"}));
  // One that comes meanwhile is not offered; one that leaves is still handed on.
  s.names = {"B (2)", "C (3)"};
  // Row 5 is the remembered name: title 0, two sources at 1 and 2, separator 3, second title 4. It
  // is the current choice already, so the callback must not run.
  e.g.AnswerPopupMenu(5);
  EXPECT_TRUE(s.chosen.empty()) << "the remembered name changes nothing";
  e.Click(400, 170);
  // The open menu has "B (2)" in row 1, while the new list has "C (3)" first. Expecting "B (2)"
  // shows that an answer goes by the rows as they were opened and not by an index into the fresh
  // list.
  s.names = {"C (3)"};
  e.g.AnswerPopupMenu(1);
  EXPECT_EQ(s.chosen, std::vector<std::string>{"B (2)"});
}

// ---- track picker

struct Tracks {
  // Tracks count from 1, as in their labels.
  int32_t chosen = 1;
  std::vector<TrackPickerControl::Item> items;
  std::vector<int32_t> picked;
};

void AddTrackPicker(Editor& e, Tracks& t) {
  e.Add(new TrackPickerControl({396, 160, 852, 186}, kStyle, kOrange, [&] { return t.chosen; }, [&] { return t.items; },
                               [&](int32_t n) { t.picked.push_back(n); }));
}

// Builds tracks 1 to n, with one marked as not playable. The default 0 matches no track, since the
// numbering starts at 1, so all of them are playable.
std::vector<TrackPickerControl::Item> Stream(int n, int unplayable = 0) {
  std::vector<TrackPickerControl::Item> items;
  for (int i = 1; i <= n; ++i) items.push_back({"Track " + std::to_string(i) + " " DOT " AAC", i != unplayable});
  return items;
}

TEST(TrackPicker, NoStreamOffersTheEightPositions) {
  Editor e;
  Tracks t;
  t.chosen = 3;
  AddTrackPicker(e, t);
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Track 3 " DOT " \xE2\x80\x94"});
  e.Click(400, 170);
  const auto rows = MenuRows(e);
  // One title and eight positions; the title in row 0 makes the row index equal to the track
  // number, so answering 8 picks track 8.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], "[T]No stream yet: a track by its position");
  EXPECT_EQ(rows[3], "[C]Track 3");
  e.g.AnswerPopupMenu(8);
  EXPECT_EQ(t.picked, std::vector<int32_t>{8});
}

TEST(TrackPicker, ChosenTrackPastTheStreamIsRemembered) {
  Editor e;
  Tracks t;
  t.chosen = 5;
  t.items = Stream(2);
  AddTrackPicker(e, t);
  const auto texts = Only(e.Frame(), "DrawText");
  EXPECT_EQ(texts[0].text, "Track 5 " DOT " not in this stream");
  EXPECT_EQ(texts[0].color, kOrange);
  e.Click(400, 170);
  EXPECT_EQ(MenuRows(e), (std::vector<std::string>{"[T]In this stream", "Track 1 " DOT " AAC", "Track 2 " DOT " AAC", "-",
                                                   "[T]Remembered, not in this stream", "[C]Track 5"}));
  // Row 5 happens to hold track 5, after a title, two tracks, a separator and a second title.
  // Unlike the source picker, this one hands the remembered choice on again.
  e.g.AnswerPopupMenu(5);
  EXPECT_EQ(t.picked, std::vector<int32_t>{5});
}

TEST(TrackPicker, TenTracksAndAnUnplayableChoice) {
  Editor e;
  Tracks t;
  t.chosen = 2;
  t.items = Stream(10, 2);
  AddTrackPicker(e, t);
  const auto texts = Only(e.Frame(), "DrawText");
  EXPECT_EQ(texts[0].text, "Track 2 " DOT " AAC");
  // A chosen track that is in the stream but cannot be played keeps the normal colour; orange is
  // for a choice the stream does not have.
  EXPECT_EQ(texts[0].color, kStyle.mFGColor);
  e.Click(400, 170);
  const auto rows = MenuRows(e);
  // One title and all ten tracks: those past the eighth are listed but disabled, not left out.
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[2], "[DC]Track 2 " DOT " AAC " DOT " not played");
  EXPECT_EQ(rows[9], "[D]Track 9 " DOT " AAC " DOT " past the eight Osmivane can pick");
  EXPECT_EQ(rows[10], "[D]Track 10 " DOT " AAC " DOT " past the eight Osmivane can pick");
}

// ---- listen address and copy button

TEST(ListenAddress, OneAddressOpensNothingTwoOfferBoth) {
  Editor e;
  std::vector<ListenAddressControl::Item> items{{"192.168.1.5", "Ethernet"}};
  std::string current = "192.168.1.5";
  std::vector<std::string> chosen;
  e.Add(new ListenAddressControl({396, 220, 612, 246}, kStyle, [&] { return "srt://" + current + ":9000"; },
                                 [&] { return items; }, [&] { return current; },
                                 [&](const std::string& a) { chosen.push_back(a); }));
  auto calls = e.Frame();
  // With a single address there is nothing to choose, so no arrow is drawn, the text may run to 9
  // from the right edge, and a click opens no menu.
  EXPECT_TRUE(Only(calls, "FillTriangle").empty());
  EXPECT_EQ(Only(calls, "DrawText")[0].rect.R, 612 - 9);
  e.Click(400, 230);
  EXPECT_FALSE(e.g.IsPopupMenuOpen());
  // The control is not rebuilt: the next frame must notice the second address through the getter
  // and draw the arrow.
  items.push_back({"10.0.0.9", "Wi-Fi"});
  calls = e.Frame();
  EXPECT_EQ(Only(calls, "FillTriangle").size(), 1u);
  e.Click(400, 230);
  EXPECT_EQ(MenuRows(e), (std::vector<std::string>{"[T]This computer's addresses", "[C]192.168.1.5 " DOT " Ethernet",
                                                   "10.0.0.9 " DOT " Wi-Fi"}));
  // Row 2 is the second address after the title. The callback gets the bare address, without the
  // adapter name shown beside it.
  e.g.AnswerPopupMenu(2);
  EXPECT_EQ(chosen, std::vector<std::string>{"10.0.0.9"});
}

TEST(CopyButton, CopiedLastsUntilOneAndAHalfSecondsAfterTheLastCopy) {
  Editor e;
  FakeClock clock;
  std::string text = "srt://10.0.0.9:9000?mode=caller";
  e.Add(new CopyButtonControl({566, 198, 612, 218}, kCentred, [&] { return text; }, clock.Clock()));
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Copy"});
  e.Click(580, 208);
  EXPECT_EQ(e.platform.clipboard, text);
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Copied"});
  clock.Advance(1.0);
  // The second copy at 1.0 s restarts the time, so "Copied" lasts until 2.5 s: still there at
  // 2.49, gone at 2.5. Counted from the first copy it would have ended at 1.5.
  e.Click(580, 208);
  clock.Advance(1.49);
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Copied"});
  clock.Advance(0.01);
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Copy"});
}

TEST(CopyButton, ReleaseAnywhereCopiesRightButtonAndEmptyTextDoNot) {
  Editor e;
  FakeClock clock;
  std::string text = "a";
  e.Add(new CopyButtonControl({566, 198, 612, 218}, kCentred, [&] { return text; }, clock.Clock()));
  e.Frame();
  e.g.OnMouseDown(580, 208, Editor::Left());
  // The release is far outside the button, yet the press that began on it still copies.
  e.g.OnMouseUp(10, 10, Editor::Left());
  EXPECT_EQ(e.platform.clipboard, "a");
  // A new text makes a wrong copy visible: if the right button copied, the clipboard would change
  // from "a" to "b".
  text = "b";
  e.Click(580, 208, Editor::Right());
  EXPECT_EQ(e.platform.clipboard, "a");
  // Two seconds outlast the 1.5 s of "Copied", so the label is back to "Copy" before the empty
  // text is tried. Otherwise a leftover "Copied" would confuse the last check.
  clock.Advance(2);
  e.Frame();
  text = "";
  e.Click(580, 208);
  EXPECT_EQ(Texts(e.Frame()), std::vector<std::string>{"Copy"});
}

// ---- meter ballistics

TEST(MeterBallistics, FallHoldAndClampedGaps) {
  FakeClock clock;
  MeterBallistics b(clock.now);
  // The arguments are the new value in dB, the fall in dB per second, the floor in dB and the
  // time.
  b.Update(0.0f, 20.0f, -60.0f, clock.now);
  EXPECT_EQ(b.level, 0.0f);
  EXPECT_EQ(b.hold, 0.0f);
  for (int frame = 0; frame < 180; ++frame) {
    clock.Advance(1.0 / 60.0);
    b.Update(-60.0f, 20.0f, -60.0f, clock.now);
    // Frame 88 is the 89th step, at 1.483 s, and frame 90 is at 1.517 s. Frame 89 falls on 1.5 s
    // itself, where rounding would decide, so it is left unchecked.
    if (frame == 88) {
      EXPECT_EQ(b.hold, 0.0f) << "the hold stays 1.5 s";
    }
    if (frame == 90) {
      EXPECT_LT(b.hold, 0.0f) << "then rides down";
    }
  }
  EXPECT_NEAR(b.level, -60.0f, 0.01f) << "0 dB reaches the floor in 3 s";

  MeterBallistics gap(clock.now);
  gap.Update(0.0f, 20.0f, -60.0f, clock.now);
  // One update after 2 s would fall 40 dB at the full rate; the gap is cut to 1 s, so the level
  // drops by 20.
  clock.Advance(2.0);
  gap.Update(-60.0f, 20.0f, -60.0f, clock.now);
  EXPECT_FLOAT_EQ(gap.level, -20.0f) << "a 2 s gap counts as 1 s";
}

TEST(MeterBallistics, PeaksToDecibels) {
  EXPECT_NEAR(PeakToMeterDb(0.5f), -6.0206f, 1e-3f);
  // This is -120 dB before the floor is applied.
  EXPECT_EQ(PeakToMeterDb(0.000001f), -60.0f);
  EXPECT_EQ(PeakToMeterDb(0.0f), -60.0f);
  EXPECT_EQ(PeakToMeterDb(1e-5f), -60.0f) << "-100 dB is raised to the floor";
  EXPECT_EQ(PeakToMeterDb(std::numeric_limits<float>::infinity()), 24.0f);
  // NaN reads as the top of the range, like infinity, and not as silence.
  EXPECT_EQ(PeakToMeterDb(std::nanf("")), 24.0f);
}

TEST(MeterBallistics, InfinitePeakFillsTheBarAndFallsAgain) {
  FakeClock clock;
  MeterBallistics b(clock.now);
  b.Update(std::numeric_limits<float>::infinity(), 20.0f, -60.0f, clock.now);
  EXPECT_EQ(b.level, 24.0f);
  // From 24 to -60 is 84 dB, or 4.2 s at 20 dB per second; the hold waits 1.5 s first, so it needs
  // about 5.7. Six steps of 1 s, the longest gap that counts in full, cover both.
  for (int i = 0; i < 6; ++i) {
    clock.Advance(1.0);
    b.Update(-60.0f, 20.0f, -60.0f, clock.now);
  }
  // Subtracting from infinity leaves infinity, so a hold that kept the raw peak would never come
  // down.
  EXPECT_TRUE(std::isfinite(b.hold));
  EXPECT_EQ(b.level, -60.0f);
  EXPECT_EQ(FeedMeterControl::ReadoutText(b.hold), "-inf");
}

TEST(FeedMeter, Readouts) {
  EXPECT_EQ(FeedMeterControl::ReadoutText(-60.0f), "-inf");
  // Readings down here count as silence before the floor itself is reached.
  EXPECT_EQ(FeedMeterControl::ReadoutText(-59.5f), "-inf");
  // The literal is split because a hex escape takes in all hex digits after it: unsplit, the 6
  // would become part of the last escape.
  EXPECT_EQ(FeedMeterControl::ReadoutText(-6.0206f), "\xE2\x88\x92" "6.0");
  // A value that rounds to zero must not show a minus sign.
  EXPECT_EQ(FeedMeterControl::ReadoutText(-0.04f), "0.0");
  EXPECT_EQ(FeedMeterControl::ReadoutText(0.0f), "0.0");
}

// ---- feed meter

struct MeterCase {
  // The channel count as reported, which may be out of range; the next field is the number of bars
  // expected for it.
  int32_t count;
  int bars;
  float width, gap;
};

class MeterBars : public testing::TestWithParam<MeterCase> {};

TEST_P(MeterBars, RightAlignedInTheMeterArea) {
  Editor e;
  FakeClock clock;
  const MeterCase c = GetParam();
  e.Add(new FeedMeterControl({280, 376, 372, 502}, {341, 384, 364, 474}, kAccent, kStyle, kCentred,
                             [&] { return FeedMeterControl::Peaks{{1, 1, 1, 1, 1, 1, 1, 1}, c.count}; }, clock.Clock()));
  const auto rects = Only(e.Frame(), "FillRect");
  // Each bar: its track, its level and its hold line.
  ASSERT_EQ(rects.size(), static_cast<size_t>(c.bars) * 3);
  // Two bars take 2 * 10 + 3 = 23, exactly the area from 341 to 364. Eight take 8 * 4 + 7 * 2 = 46
  // and start at 318: wider rows grow to the left, past the area but still inside the control,
  // which begins at 280.
  const float total = c.bars * c.width + (c.bars - 1) * c.gap;
  for (int i = 0; i < c.bars; ++i) {
    const DrawCall& track = rects[static_cast<size_t>(i) * 3];
    EXPECT_FLOAT_EQ(track.rect.L, 364 - total + i * (c.width + c.gap)) << "bar " << i;
    EXPECT_FLOAT_EQ(track.rect.W(), c.width);
    EXPECT_EQ(rects[static_cast<size_t>(i) * 3 + 1].rect.T, 384) << "full scale reaches the top";
  }
}

// One channel is shown as two bars, and so are 0 and negative counts; 9 is cut to eight.
INSTANTIATE_TEST_SUITE_P(Counts, MeterBars,
                         testing::Values(MeterCase{1, 2, 10, 3}, MeterCase{2, 2, 10, 3}, MeterCase{3, 3, 4, 2},
                                         MeterCase{4, 4, 6, 2}, MeterCase{5, 5, 4, 2}, MeterCase{6, 6, 5, 2},
                                         MeterCase{7, 7, 4, 2}, MeterCase{8, 8, 4, 2}, MeterCase{0, 2, 10, 3},
                                         MeterCase{9, 8, 4, 2}, MeterCase{-3, 2, 10, 3}));

TEST(FeedMeter, PeakOfAHalfReadsMinusSixAndTheGetterRunsOncePerFrame) {
  Editor e;
  FakeClock clock;
  int calls = 0;
  float peak = 0.5f;
  e.Add(new FeedMeterControl({280, 376, 372, 502}, {341, 384, 364, 474}, kAccent, kStyle, kCentred, [&] {
    ++calls;
    return FeedMeterControl::Peaks{{peak, peak}, 2};
  }, clock.Clock()));
  const auto texts = Texts(e.Frame());
  EXPECT_EQ(texts.back(), "\xE2\x88\x92" "6.0");
  EXPECT_EQ(calls, 1);
  for (int i = 0; i < 5; ++i) e.Frame();
  // One call for the first frame and five more, although the peak did not change: polling and
  // drawing in a frame must share one reading.
  EXPECT_EQ(calls, 6);
  peak = 0.0f;
  std::vector<DrawCall> silent;
  for (int i = 0; i < 4 * 60; ++i) {
    clock.Advance(1.0 / 60.0);
    auto frame = e.Frame();
    // A frame in which nothing moved has no calls, so the last one that has some is the picture at
    // rest, which is what the checks below need.
    if (!frame.empty()) silent = std::move(frame);
  }
  EXPECT_TRUE(e.Frame().empty()) << "a still meter is not redrawn";
  ASSERT_FALSE(silent.empty());
  EXPECT_EQ(Texts(silent).back(), "-inf");
  EXPECT_EQ(Only(silent, "FillRect").size(), 2u) << "tracks only, no levels, no holds";
}

// ---- dropouts

TEST(Dropouts, ResetOnlyInsideTheHalfOpenButton) {
  Editor e;
  uint32_t count = 3;
  int resets = 0;
  auto* d = e.Add(new DropoutsControl({28, 480, 366, 504}, kStyle, kStyle, kCentred, [&] { return count; }, [&] { ++resets; }));
  const auto texts = Only(e.Frame(), "DrawText");
  EXPECT_EQ(texts[1].text, "3");
  EXPECT_EQ(texts[1].color, kOrange);
  const IRECT b = d->ResetButton();
  EXPECT_EQ(b, (IRECT{156, 482, 202, 502}));
  // The left and top edges belong to the button, the right and bottom ones do not: 156,482 resets,
  // while x = 202 or y = 502 does not. The last two points are inside the control but left of the
  // button.
  struct Press {
    float x, y;
    bool resets;
  } presses[] = {{156, 482, true}, {201.9f, 501.9f, true}, {202, 490, false}, {180, 502, false},
                 {40, 490, false}, {120, 490, false}};
  for (const Press& p : presses) {
    // The counter runs on through all presses, so each one is judged by its own difference.
    const int before = resets;
    e.Click(p.x, p.y);
    EXPECT_EQ(resets - before, p.resets ? 1 : 0) << p.x << "," << p.y;
  }
  // Orange marks a count above zero; at zero the number returns to the style's own colour.
  count = 0;
  EXPECT_EQ(Only(e.Frame(), "DrawText")[1].color, kStyle.mFGColor);
}

}  // namespace
}  // namespace editor_controls_test
