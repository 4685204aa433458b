// What each control draws, state by state, read from the recording back end
// with real font metrics: rectangles, colours, blend weights, strokes and
// radii as the common look gives them.

#include <gtest/gtest.h>

#include "editor/controls/attribution_control.h"
#include "editor/controls/dropdown_control.h"
#include "editor/controls/feed_name_control.h"
#include "editor/controls/hold_button_control.h"
#include "editor/controls/ndi_vendor.h"
#include "editor/controls/note_control.h"
#include "editor/controls/pill_toggle_control.h"
#include "editor/controls/ring_knob_control.h"
#include "editor/controls/segment_control.h"
#include "editor/controls/shade_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/typed_caption_control.h"
#include "tests/editor_controls/controls_fixture.h"

namespace editor_controls_test {
namespace {

using namespace osmivane;
using namespace osmivane::stream_panel;

// Checks controls by building a fresh Editor, attaching them at fixed coordinates, putting them in
// a state and comparing one recorded frame with expected draw calls. State arrives through a
// getter, a value or parameter, or the pointer, and has to be in place before the Frame call whose
// result is compared. Most expectations go through ExpectCalls, which wants the whole frame in
// drawing order, so a change in order fails as surely as a change in colour. The parameterised
// suites keep inputs and expected results together in a case struct; texts whose place depends on
// font metrics are measured through the same graphics object.
const IColor kFill{255, 14, 14, 14};
const IColor kLine{56, 250, 250, 250};
const IColor kLineHover{107, 250, 250, 250};
// Equal to kLineHover in value, so a comparison cannot tell the two apart; the separate names say
// whether a text or an outline is meant.
const IColor kDim{107, 250, 250, 250};
const IColor kWhite{255, 250, 250, 250};
const IColor kWarn{255, 255, 157, 46};

// The part of a DrawCall that the tests spell out. A call without text must leave text empty,
// because ExpectCalls compares it for shapes too, and weight stays 1 unless a case is drawn faded.
struct Call {
  std::string op;
  IRECT rect;
  IColor color;
  std::string text = {};
  float weight = 1.0f;
};

// Compares a whole frame, in order. Rectangles get a tolerance of 1e-4 because controls compute
// them in floats, while colours, texts and weights must match exactly. Radius and alignment are
// not compared here, so tests that care about them look at the calls themselves.
void ExpectCalls(const std::vector<DrawCall>& got, const std::vector<Call>& want) {
  // A differing count ends this helper before the loop can index past the shorter list. It returns
  // from the helper alone; the calling test carries on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i) + " " + want[i].op);
    EXPECT_EQ(got[i].op, want[i].op);
    EXPECT_NEAR(got[i].rect.L, want[i].rect.L, 1e-4f);
    EXPECT_NEAR(got[i].rect.T, want[i].rect.T, 1e-4f);
    EXPECT_NEAR(got[i].rect.R, want[i].rect.R, 1e-4f);
    EXPECT_NEAR(got[i].rect.B, want[i].rect.B, 1e-4f);
    EXPECT_EQ(got[i].color, want[i].color);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].weight, want[i].weight);
    // Call has no thickness field, so the one width that outlines share is checked here for each
    // of them.
    if (got[i].op == "DrawRoundRect") {
      EXPECT_EQ(got[i].thickness, 1.0f);
    }
  }
}

// ---- dropdown: (100, 100, 280, 126), text in (109, .., 251, ..), the
// triangle from x 260 to 269 around m = 113.5.

struct DropdownCase {
  // Becomes part of the gtest name through the lambda at the instantiation, so it must be unique
  // within its suite and hold only letters, digits and underscores. The same goes for the other
  // case structs.
  const char* name;
  // Filled by position: the text, then the warning flag, then the disabled flag.
  DropdownControl::Shown shown;
  bool pointerOver;
  IColor border;
  IColor text;
  // Applies to all four calls, so a disabled dropdown fades its box, text and triangle alike: 0.5
  // when disabled, otherwise 1.
  float weight;
};

class DropdownDrawing : public testing::TestWithParam<DropdownCase> {};

TEST_P(DropdownDrawing, BoxTextAndTriangle) {
  const DropdownCase& c = GetParam();
  Editor e;
  e.Add(new DropdownControl({100, 100, 280, 126}, kStyle, kWarn, [&] { return c.shown; },
                            [] { return std::vector<DropdownControl::Entry>{}; }, [](int32_t) {}));
  // This frame runs the control's polls before the pointer arrives. In the pointer cases a second
  // frame replaces its calls, so the comparison sees the final state.
  std::vector<DrawCall> calls = e.Frame();
  if (c.pointerOver) {
    e.g.OnMouseMove(150, 110, {});
    calls = e.Frame();
  }
  const IRECT box{100, 100, 280, 126};
  // The text keeps 9 units from the left edge and ends 29 before the right one (280 - 29 = 251),
  // which leaves the triangle at 260 to 269 clear of it.
  ExpectCalls(calls, {{"FillRoundRect", box, kFill, "", c.weight},
                          {"DrawRoundRect", box, c.border, "", c.weight},
                          {"DrawText", {109, 100, 251, 126}, c.text, "2 channels", c.weight},
                          {"FillTriangle", {260, 111, 269, 116.5f}, kWhite, "", c.weight}});
}

// The disabledUnderPointer case expects the plain border: being disabled wins over hovering.
// Warning and disabled combine, giving the warning colour at half weight.
INSTANTIATE_TEST_SUITE_P(
    States, DropdownDrawing,
    testing::Values(DropdownCase{"plain", {"2 channels", false, false}, false, kLine, kWhite, 1.0f},
                    DropdownCase{"hovered", {"2 channels", false, false}, true, kLineHover, kWhite, 1.0f},
                    // The triangle stays in the style's colour.
                    DropdownCase{"warn", {"2 channels", true, false}, false, kLine, kWarn, 1.0f},
                    DropdownCase{"disabledUnderPointer", {"2 channels", false, true}, true, kLine, kWhite, 0.5f},
                    DropdownCase{"disabledWarn", {"2 channels", true, true}, false, kLine, kWarn, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- segments: SEND 74 and RECEIVE 86 from x 100, 6 apart.

struct SegmentCase {
  const char* name;
  std::vector<std::string> labels;
  // Runs parallel to labels; the test indexes both with the same i, so the two lists need equal
  // lengths.
  std::vector<float> widths;
  // Normalized, and spread over the number of labels: the index is value x (labels - 1), rounded.
  // With three labels 0.75 x 2 = 1.5 gives 2; with a single label the product is 0 whatever the
  // value.
  double value;
  int selected;
};

class SegmentDrawing : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentDrawing, SelectedPillIsFilledInTheAccentAtAlpha56) {
  const SegmentCase& c = GetParam();
  Editor e;
  auto* seg = e.Add(new SegmentControl({100, 100, 500, 126}, kMode, c.labels, c.widths, kCentred, kAccent));
  seg->SetValue(c.value);
  EXPECT_EQ(seg->SelectedIndex(), c.selected);
  // Built segment by segment, left to right. A selected segment adds three calls and any other
  // two, since an unselected pill has no fill.
  std::vector<Call> want;
  float x = 100;
  for (size_t i = 0; i < c.labels.size(); ++i) {
    const IRECT r{x, 100, x + c.widths[i], 126};
    if (static_cast<int>(i) == c.selected) {
      want.push_back({"FillRoundRect", r, {56, kAccent.R, kAccent.G, kAccent.B}});
      want.push_back({"DrawRoundRect", r, kAccent});
      want.push_back({"DrawText", r, kWhite, c.labels[i]});
    } else {
      want.push_back({"DrawRoundRect", r, kLine});
      want.push_back({"DrawText", r, kDim, c.labels[i]});
    }
    // The gap follows each width: SEND covers 100 to 174, so RECEIVE starts at 180 and ends at
    // 266.
    x += c.widths[i] + 6;
  }
  const auto calls = e.Frame();
  ExpectCalls(calls, want);
  // 13 is half the height of 26, which makes the ends full half circles. ExpectCalls would not
  // notice another radius.
  for (const DrawCall& call : Only(calls, "FillRoundRect")) EXPECT_EQ(call.radius, 13.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SegmentDrawing,
    testing::Values(SegmentCase{"first", {"SEND", "RECEIVE"}, {74, 86}, 0.0, 0},
                    // 0.5 rounds away from zero, just below it does not.
                    SegmentCase{"half", {"SEND", "RECEIVE"}, {74, 86}, 0.5, 1},
                    SegmentCase{"justBelowHalf", {"SEND", "RECEIVE"}, {74, 86}, 0.4999, 0},
                    SegmentCase{"three", {"OFF", "LEFT", "RIGHT"}, {50, 50, 50}, 0.75, 2},
                    SegmentCase{"single", {"ONLY"}, {74}, 1.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- text field (100, 100, 300, 126)

struct FieldCase {
  const char* name;
  std::string value;
  bool masked;
  bool revealed;
  const char* unit;
  // Empty for an empty value: the field then draws its box and no text call at all.
  std::vector<Call> text;  // after the box
};

class FieldDrawing : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldDrawing, ValueMaskedOrInClearWithItsUnit) {
  const FieldCase& c = GetParam();
  Editor e;
  e.Add(new TextFieldControl({100, 100, 300, 126}, kStyle, kStyle, [&] { return c.value; },
                             [](const std::string&) {}, 79, c.masked, [&] { return c.revealed; }, c.unit));
  std::vector<Call> want{{"FillRoundRect", {100, 100, 300, 126}, kFill}, {"DrawRoundRect", {100, 100, 300, 126}, kLine}};
  want.insert(want.end(), c.text.begin(), c.text.end());
  const auto calls = e.Frame();
  ExpectCalls(calls, want);
  // Calls 0 and 1 are the box, so call 2 is the unit. It shares the full text rectangle with a
  // plain value and reaches the right side by its alignment alone.
  if (c.unit) {
    EXPECT_EQ(calls[2].align, EAlign::Far);
  }
}

// The field's box less 9 units on the left and right. With a unit, the value's room ends at 269
// instead of 291, so 22 units stay free for the unit.
const IRECT kFieldText{109, 100, 291, 126};
INSTANTIATE_TEST_SUITE_P(
    States, FieldDrawing,
    testing::Values(FieldCase{"maskedAbc", "abc", true, false, nullptr,
                              {{"DrawText", kFieldText, kWhite, "\u2022\u2022\u2022"}}},
                    // One bullet per byte: é is two.
                    FieldCase{"maskedTwoByteLetter", "\u00e9", true, false, nullptr,
                              {{"DrawText", kFieldText, kWhite, "\u2022\u2022"}}},
                    FieldCase{"maskedEmpty", "", true, false, nullptr, {}},
                    FieldCase{"revealed", "abc", true, true, nullptr, {{"DrawText", kFieldText, kWhite, "abc"}}},
                    FieldCase{"plain", "example.org", false, false, nullptr,
                              {{"DrawText", kFieldText, kWhite, "example.org"}}},
                    FieldCase{"unit", "120", false, false, "ms",
                              {{"DrawText", kFieldText, kDim, "ms"}, {"DrawText", {109, 100, 269, 126}, kWhite, "120"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A host, a masked passphrase and a feed name wider than their boxes end in
// "…" on a whole character and fit their room; short ones are drawn whole.
TEST(LongTexts, EndInAnEllipsisThatFitsTheirBox) {
  const std::string ellipsis = "\u2026";
  const std::string host = "studio-b-rack-3.\u00e9venement.long-venue-network.example.org";
  // The middle dot takes two bytes in UTF-8, so this text, like the host with its accented letter,
  // has characters longer than a byte.
  const std::string feed = "STUDIO-B-MAIN (Lead vocal \u00b7 wireless handheld, stage left, second take, spare)";
  Editor e;
  e.Add(new TextFieldControl({100, 100, 300, 126}, kStyle, kStyle, [&] { return host; }, [](const std::string&) {},
                             255, false, {}, nullptr));
  e.Add(new TextFieldControl({100, 140, 300, 166}, kStyle, kStyle, [&] { return std::string(79, 'x'); },
                             [](const std::string&) {}, 79, true, [] { return false; }, nullptr));
  e.Add(new TextFieldControl({100, 180, 300, 206}, kStyle, kStyle, [] { return std::string("example.org"); },
                             [](const std::string&) {}, 79, false, {}, nullptr));
  e.Add(new FeedNameControl({28, 214, 366, 332}, kStyle, kStyle, kStyle, [&] { return FeedName{feed, "", "", false}; }));
  // Pairs a full text with the rectangle it should be drawn in. The rectangles differ, so each one
  // identifies its control's text call within the shared frame. An empty whole stands for the
  // masked field's bullets.
  struct Room {
    std::string whole;
    IRECT rect;
  };
  const std::vector<Room> rooms = {{host, {109, 100, 291, 126}},
                                   {std::string(), {109, 140, 291, 166}},  // 79 bullets
                                   {"example.org", {109, 180, 291, 206}},
                                   {feed, {37, 230, 357, 256}}};
  std::string bullets;
  for (int i = 0; i < 79; ++i) bullets += "\u2022";
  const auto calls = e.Frame();
  for (const Room& room : rooms) {
    const std::string whole = room.whole.empty() ? bullets : room.whole;
    const auto drawn = std::find_if(calls.begin(), calls.end(), [&](const DrawCall& c) {
      return c.op == "DrawText" && c.rect == room.rect;
    });
    // Stops the test before drawn is dereferenced if no text call has exactly this rectangle.
    ASSERT_NE(drawn, calls.end()) << whole;
    IRECT box;
    EXPECT_LE(e.g.MeasureText(kStyle, drawn->text.c_str(), box), room.rect.W()) << drawn->text;
    const bool fitsWhole = e.g.MeasureText(kStyle, whole.c_str(), box) <= room.rect.W();
    // Checks the test's own inputs: the short host must fit and the others must not. Otherwise a
    // change of font or size could let a long text fit and the ellipsis checks below would be
    // skipped unnoticed.
    EXPECT_EQ(fitsWhole, whole == "example.org") << whole;
    if (fitsWhole) {
      EXPECT_EQ(drawn->text, whole);
      continue;
    }
    ASSERT_GT(drawn->text.size(), ellipsis.size());
    EXPECT_EQ(drawn->text.substr(drawn->text.size() - ellipsis.size()), ellipsis);
    // What remains must be an unaltered start of the full text. The ellipsis is three bytes in
    // UTF-8, hence the cut by ellipsis.size(). The lower bound of 10 bytes rejects a text
    // shortened to almost nothing.
    const std::string kept = drawn->text.substr(0, drawn->text.size() - ellipsis.size());
    EXPECT_EQ(whole.compare(0, kept.size(), kept), 0) << drawn->text;
    EXPECT_GT(kept.size(), 10u) << drawn->text;
  }
}

// ---- pill (100, 100, 200, 124): r = 12, a 5-unit dot from x 107.2.

struct PillCase {
  const char* name;
  double value;
  bool inverted;
  // True when value and inverted differ: a bypass at 0 is active, at 1 it is not. It picks the
  // colours of dot and border, while the label follows the value alone.
  bool active;
  const char* label;
};

class PillDrawing : public testing::TestWithParam<PillCase> {};

TEST_P(PillDrawing, DotAndBorderShowActiveLabelShowsTheValue) {
  const PillCase& c = GetParam();
  Editor f;
  auto* shown = f.Add(new PillToggleControl({100, 100, 200, 124}, kBypass, c.inverted ? "ACTIVE" : "OFF",
                                            c.inverted ? "BYPASSED" : "SENDING", kCentred, 1.0f,
                                            {120, kAccent.R, kAccent.G, kAccent.B}, c.inverted));
  shown->SetValue(c.value);
  const IRECT box{100, 100, 200, 124};
  // The dot is centred on y = 112, the middle of the box. The label runs from the dot's right
  // edge, 112.2, to 192.8, the same 7.2 units from the right side as the dot has on the left.
  ExpectCalls(f.Frame(), {{"FillRoundRect", box, {255, 20, 20, 20}},
                          {"DrawRoundRect", box, c.active ? kLineHover : kLine},
                          {"FillEllipse", {107.2f, 109.5f, 112.2f, 114.5f}, c.active ? kAccent : kLine},
                          {"DrawText", {112.2f, 100, 192.8f, 124}, kWhite, c.label}});
}

INSTANTIATE_TEST_SUITE_P(States, PillDrawing,
                         testing::Values(PillCase{"offSwitch", 0.0, false, false, "OFF"},
                                         PillCase{"onSwitch", 1.0, false, true, "SENDING"},
                                         PillCase{"notBypassed", 0.0, true, true, "ACTIVE"},
                                         PillCase{"bypassed", 1.0, true, false, "BYPASSED"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- hold button, ring knob, caption, shade

TEST(HoldButtonDrawing, PressedFillOnlyWhileHeld) {
  Editor e;
  e.Add(new HoldButtonControl({804, 275, 850, 295}, "Show", kCentred, [](bool) {}));
  const IRECT box{804, 275, 850, 295};
  ExpectCalls(e.Frame(), {{"DrawRoundRect", box, kLine}, {"DrawText", box, kWhite, "Show"}});
  // A press without a release; Click would let go again before the frame is drawn.
  e.g.OnMouseDown(820, 285, Editor::Left());
  ExpectCalls(e.Frame(), {{"FillRoundRect", box, {30, 250, 250, 250}},
                          {"DrawRoundRect", box, kLine},
                          {"DrawText", box, kWhite, "Show"}});
}

// The knob sweeps from -135 to 135 degrees, so a normalized 0.5 ends the value arc at -135 + 0.5 x
// 270 = 0. The ring has to be recorded first, or it would cover the value arc.
TEST(RingKnobDrawing, FullRingUnderTheValueArc) {
  Editor e;
  IVStyle style;
  style.colorSpec.mColors[kX1] = kAccent;
  const IColor ring{36, 250, 250, 250};
  e.Add(new RingKnobControl({100, 100, 160, 160}, kLevel, style, ring));
  // Set on the delegate's parameter after the knob is attached, not on the control itself.
  e.delegate.GetParam(kLevel)->SetNormalized(0.5);
  const auto calls = e.Frame();
  EXPECT_TRUE(Only(calls, "DrawText").empty()) << "no label, no value";
  const auto arcs = Only(calls, "DrawArc");
  // More arcs may follow; the first two are the ones with fixed roles, and this guards their
  // indexing.
  ASSERT_GE(arcs.size(), 2u);
  EXPECT_EQ(arcs[0].color, ring);
  EXPECT_EQ(arcs[0].angle1, -135.0f);
  EXPECT_EQ(arcs[0].angle2, 135.0f);
  EXPECT_EQ(arcs[0].thickness, 2.0f);
  EXPECT_EQ(arcs[1].color, kAccent);
  EXPECT_EQ(arcs[1].angle1, -135.0f);
  EXPECT_EQ(arcs[1].angle2, 0.0f);
  EXPECT_EQ(arcs[1].rect, arcs[0].rect);
}

TEST(TypedCaptionDrawing, EntryColourWhileHovered) {
  Editor e;
  const IText caption(12.5f, {107, 250, 250, 250});
  const IText entry(12.5f, {255, 250, 250, 250});
  e.delegate.GetParam(kLevel)->Set(-6.0);
  e.Add(new typed_value::TypedCaptionControl({100, 100, 204, 114}, kLevel, caption, entry));
  // Taken from the parameter, so the test does not fix how the number is formatted, just that the
  // unit follows it after a space. Hovering must change the colour and leave this text alone.
  const std::string text = e.delegate.GetParam(kLevel)->GetDisplay() + " dB";
  ExpectCalls(e.Frame(), {{"DrawText", {100, 100, 204, 114}, caption.mFGColor, text}});
  e.g.OnMouseMove(150, 105, {});
  ExpectCalls(e.Frame(), {{"DrawText", {100, 100, 204, 114}, entry.mFGColor, text}});
}

// The getter reads a local by reference, so flipping it between frames is all it takes to bring
// the shade up. Alpha 173 of grey 20 over a 250 grey leaves (20 x 173 + 250 x 82) / 255, about 94.
TEST(ShadeDrawing, FillsOnlyWhileItsGetterSaysSo) {
  Editor e;
  bool on = false;
  e.Add(new ShadeControl({14, 96, 866, 508}, [&] { return on; }));
  EXPECT_TRUE(e.Frame().empty());
  EXPECT_FALSE(e.g.OnFrame()) << "a steady false costs no redraw";
  on = true;
  ExpectCalls(e.Frame(), {{"FillRect", {14, 96, 866, 508}, {173, 20, 20, 20}}});
}

// ---- attribution: one centred line, the link 4 units after the notice.

TEST(AttributionDrawing, NoticeAndUnderlinedLinkCentredAsOneLine) {
  Editor e;
  const IText notice(11.0f, {77, 250, 250, 250});
  const IText link(11.0f, {140, 250, 250, 250});
  auto* a = e.Add(new AttributionControl({300, 527, 700, 543}, notice, link));
  // The plain pass has to come first, because the pointer stays over the control once it has moved
  // there.
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "hovered" : "plain");
    if (over) e.g.OnMouseMove(500, 535, {});
    const auto calls = e.Frame();
    ASSERT_EQ(calls.size(), 3u);
    IRECT box;
    // Measured with the same fonts the control draws with, so the expected places follow the
    // metrics instead of fixed numbers.
    const float w1 = e.g.MeasureText(notice, kNdiNotice, box);
    const float w2 = e.g.MeasureText(link, kNdiVendorUrl, box);
    const IColor linkColour{over ? 255 : 140, 250, 250, 250};
    EXPECT_EQ(calls[0].text, kNdiNotice);
    EXPECT_EQ(calls[0].align, EAlign::Near);
    // Notice, gap and link are centred together: half their total width, added to the left edge,
    // must land on 500, the middle of 300 to 700.
    EXPECT_NEAR(calls[0].rect.L + 0.5f * (w1 + 4 + w2), 500.0f, 1e-3f);
    EXPECT_EQ(calls[1].text, kNdiVendorUrl);
    EXPECT_EQ(calls[1].color, linkColour);
    EXPECT_NEAR(calls[1].rect.L, calls[0].rect.L + w1 + 4, 1e-3f);
    EXPECT_NEAR(calls[1].rect.R, calls[1].rect.L + w2, 1e-3f);
    // The rectangle the control reports for its link has to be the one it drew the link in, and
    // the underline below spans it from edge to edge.
    EXPECT_EQ(calls[1].rect, a->LinkRect());
    EXPECT_EQ(calls[2].op, "DrawLine");
    EXPECT_EQ(calls[2].color, linkColour);
    EXPECT_EQ(calls[2].rect, (IRECT{a->LinkRect().L, 540.5f, a->LinkRect().R, 540.5f}));
    EXPECT_EQ(calls[2].thickness, 1.0f);
  }
}

// ---- note: lines 11 x 1.45 high from the top, breaking only at spaces.

struct NoteCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
  // Need not equal the first expected line: "a b" sets a width at which "a" still ends up alone,
  // because the long word after it does not fit. The empty case uses "x" to get a real width.
  const char* fitsOnFirstLine;  // the control is just wide enough for it
};

class NoteWrapping : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteWrapping, LinesFromTheTop) {
  const NoteCase& c = GetParam();
  Editor e;
  const IText style(11.0f, kDim, "Roboto-Regular", EAlign::Near);
  IRECT box;
  // The extra half unit keeps rounding from pushing the reference text onto a second line.
  const float width = e.g.MeasureText(style, c.fitsOnFirstLine, box) + 0.5f;
  e.Add(new NoteControl({100, 100, 100 + width, 120}, style, [&] { return c.text; }));
  std::vector<Call> want;
  float y = 100;
  for (const std::string& line : c.lines) {
    // Each line is 11 x 1.45 = 15.95 high, so three lines start at 100, 115.95 and 131.9. The
    // third ends at 147.85, well below the control's bottom at 120, and is still expected as a
    // draw call.
    want.push_back({"DrawText", {100, y, 100 + width, y + 11.0f * 1.45f}, kDim, line});
    y += 11.0f * 1.45f;
  }
  ExpectCalls(e.Frame(), want);
  EXPECT_FALSE(e.g.OnFrame()) << "the same text again draws nothing";
}

// A word wider than the control gets a line of its own and is not split. A double space inside a
// line survives, and a line feed does not start a new line, since it counts as part of the word
// around it.
INSTANTIATE_TEST_SUITE_P(
    Texts, NoteWrapping,
    testing::Values(NoteCase{"wraps", "Follows the track name. Renaming the track renames the feed.",
                             {"Follows the track name.", "Renaming the track", "renames the feed."},
                             "Follows the track name."},
                    // Three lines in a control 20 high: the last runs below B.
                    NoteCase{"longWordAloneAndOverflowing", "a Supercalifragilistic b",
                             {"a", "Supercalifragilistic", "b"}, "a b"},
                    NoteCase{"doubleSpaceKept", "one  two", {"one  two"}, "one  two"},
                    NoteCase{"lineFeedIsPartOfAWord", "one\ntwo three", {"one\ntwo", "three"}, "one\ntwo"},
                    NoteCase{"empty", "", {}, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editor_controls_test
