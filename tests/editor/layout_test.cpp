// The editor's layout: the seven trees (Send x Caller/Listener x AAC/PCM;
// Receive x NDI, SRT caller, SRT listener) control by control in attach
// order against the layout's tables, the attach-order rules that make the
// shades work, and the rebuild: which parameter changes rebuild which tree,
// and that a rebuild waits while an entry or menu is open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/bindings/editor_bindings.h"
#include "editor/controls/settings_menu_control.h"
#include "editor/layout/control_list.h"
#include "platform/graphics/graphics_platform.h"
#include "platform/graphics/kit/itext_control.h"
#include "tests/editor/editor_fixture.h"

namespace osmivane::editor_test {
namespace {

using iplug::IRECT;

// Opens real editors through OpenEditor and compares what they attach, and when they attach it
// anew, with what is expected. The layout tests put a tree together from Rows, as frame start,
// body and frame end, and match it index by index with ListControls. The rebuild tests attach a
// marker control, change a parameter with HostSets and call OnIdle, which does the rebuild; a
// missing marker tells that it happened. The remaining tests cover the settings menu, the title's
// room and ellipsis, host automation and the information line.
struct Row {
  std::string cls;
  IRECT r;
  int param = -1;
  int tag = -1;
};
using Rows = std::vector<Row>;

// Takes the left side by value, so joining onto a shared table such as kFrameStart leaves that
// table as it was.
Rows operator+(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Class(const ControlEntry& e) { return e.className; }

const char* kText = "ITextControl";
const char* kField = "stream_panel::TextFieldControl";
const char* kNote = "stream_panel::NoteControl";
const char* kShade = "stream_panel::ShadeControl";
const char* kSegment = "stream_panel::SegmentControl";

// Ring, label and caption share the centre x: Knob(2, 70) expects the ring from 40 to 100, the
// label from 22 to 118 and the caption from 18 to 122. Ring and caption carry the parameter, the
// label does not, so each knob puts two controls on its parameter.
Rows Knob(int param, float x) {
  return {{"RingKnobControl", {x - 30, 394, x + 30, 454}, param},
          {kText, {x - 48, 462, x + 48, 478}},
          {"typed_value::TypedCaptionControl", {x - 52, 480, x + 52, 494}, param}};
}

Rows LabelledField(IRECT label, IRECT field) { return {{kText, label}, {kField, field}}; }

// These three come first in every tree, so the body starts at index 3.
// ReceiveHeadingNamesTheSource fetches the heading by that index and must follow if a control is
// added here.
const Rows kFrameStart = {{"IPanelControl", {0, 0, 880, 562}},
                          {"IPanelControl", {14, 96, 866, 508}},
                          {"IPanelControl", {380, 108, 381, 496}}};

const Rows kFrameEnd = {{kSegment, {570, 49, 736, 75}, 12},
                        {kText, {382, 54, 458, 68}},
                        {"stream_panel::DropdownControl", {466, 49, 558, 75}},
                        {kShade, {380, 47, 738, 77}},
                        {kText, {28, 48, 373, 82}, -1, 0},
                        {"PillToggleControl", {746, 47, 852, 77}, 0},
                        {"SettingsMenuControl", {0, 0, 0, 0}},
                        {"quorvellan::controls::UpdatePillControl", {212, 47, 372, 77}},
                        {"quorvellan::controls::PresetBarControl", {0, 0, 880, 32}},
                        {"ISVGControl", {28, 524, 28 + 22.0f * 316.04f / 64.0f, 546}},
                        {kText, {300, 527, 852, 543}, -1, 1},
                        {"stream_panel::AttributionControl", {230, 527, 650, 543}},
                        {"CornerScaleControl", {866, 548, 878, 560}}};

// y is an offset, not the top of a control. ListenRow(254) puts the address at 286 to 312, just
// where the caller's host field stands in the send tree, and the copy button above it at 264 to
// 284. ListenRow(188) does the same for the field at 220 in the receive tree.
Rows ListenRow(float y) {
  return {{"stream_panel::ListenAddressControl", {396, y + 32, 612, y + 58}},
          {"stream_panel::CopyButtonControl", {566, y + 10, 612, y + 30}}};
}

// The order carries meaning here. In each column the state line, meters and knobs come first, then
// the column's shade, then its heading and pill, which therefore stay above the shade and can
// still be read and clicked while the column is shaded. Moving a row across a shade changes what
// it covers, even though no rectangle changes.
Rows SendTree(bool listener, bool pcm) {
  Rows rows = {{"stream_panel::StateLineControl", {28, 144, 366, 164}},
               {"stream_panel::DropoutsControl", {28, 176, 366, 196}},
               {"stream_panel::FeedNameControl", {28, 214, 366, 332}}};
  rows = rows + Knob(2, 70) + Knob(3, 170) +
         Rows{{"stream_panel::FeedMeterControl", {280, 376, 372, 502}},
              {kShade, {14, 136, 379, 508}},
              {kText, {28, 110, 200, 134}},
              {"PillToggleControl", {268, 108, 364, 132}, 1},
              {"stream_panel::StateLineControl", {396, 144, 852, 164}},
              {"stream_panel::DropoutsControl", {396, 176, 852, 196}},
              {kText, {396, 214, 520, 228}},
              {kSegment, {396, 230, 562, 256}, 5},
              {kText, {624, 214, 760, 228}},
              {kSegment, {624, 230, 778, 256}, 6},
              {kText, {396, 270, 612, 284}}};
  // The listener's address and copy button replace one field, so the listener trees have one
  // control more than the caller trees.
  rows = rows + (listener ? ListenRow(254) : Rows{{kField, {396, 286, 612, 312}}});
  rows = rows + LabelledField({624, 270, 708, 284}, {624, 286, 708, 312}) +
         LabelledField({720, 270, 852, 284}, {720, 286, 852, 312}) +
         LabelledField({396, 322, 612, 336}, {396, 338, 612, 364}) +
         LabelledField({624, 322, 796, 336}, {624, 338, 796, 364}) +
         Rows{{"stream_panel::HoldButtonControl", {804, 341, 850, 361}}} + Knob(10, 438) + Knob(11, 534);
  // PCM has one note in place of the bitrate knob and its note, which takes parameter 7 out of the
  // tree. The AAC knob has the geometry of Knob(7, 630) but is written out because its caption is
  // a plain ICaptionControl, not the typed one.
  rows = rows + (pcm ? Rows{{kNote, {592, 400, 712, 462}}}
                     : Rows{{kNote, {396, 372, 852, 388}},
                            {"RingKnobControl", {600, 394, 660, 454}, 7},
                            {kText, {582, 462, 678, 478}},
                            {"ICaptionControl", {578, 480, 682, 494}, 7}});
  // The last shade spans both columns and must stay the last row of the body: it covers everything
  // before it, including the two column pills, while the frame's controls come after it.
  return rows + Rows{{"stream_panel::FeedMeterControl", {766, 376, 858, 502}},
                     {kShade, {381, 136, 866, 508}},
                     {kText, {396, 110, 520, 134}},
                     {"PillToggleControl", {756, 108, 852, 132}, 4},
                     {kShade, {14, 96, 866, 508}}};
}

// Rows stand in attach order, not from top to bottom: the label at 304 and its dropdown come
// before the label at 258. The left column is the same for the three sources; the right one
// depends on the source.
Rows ReceiveTree(int source) {  // 0 NDI, 1 SRT caller, 2 SRT listener
  Rows rows = {{kText, {28, 110, 200, 134}},
               {kSegment, {230, 109, 366, 133}, 13},
               {"stream_panel::StateLineControl", {28, 144, 366, 164}},
               {"stream_panel::DropoutsControl", {28, 176, 366, 196}},
               {kText, {28, 214, 366, 228}},
               {kNote, {28, 231, 366, 248}},
               {kText, {28, 304, 218, 318}},
               {"stream_panel::DropdownControl", {28, 322, 218, 348}},
               {kText, {28, 258, 366, 272}},
               {kNote, {28, 275, 366, 292}}};
  rows = rows + Knob(14, 70) + Knob(15, 170) +
         Rows{{"stream_panel::FeedMeterControl", {280, 376, 372, 502}}, {kText, {396, 110, 600, 134}}};
  if (source == 0) {
    rows = rows + Rows{{kText, {396, 148, 852, 162}},
                       {"stream_panel::SourcePickerControl", {396, 164, 852, 190}},
                       {kNote, {396, 198, 852, 228}},
                       {kNote, {396, 238, 852, 268}}};
  } else {
    // Both SRT variants share all rows but the host's: the caller has a field at 220 to 246, the
    // listener an address in that same place plus a copy button.
    rows = rows + Rows{{kText, {396, 148, 520, 162}}, {kSegment, {396, 164, 562, 190}, 16}, {kText, {396, 204, 612, 218}}};
    rows = rows + (source == 2 ? ListenRow(188) : Rows{{kField, {396, 220, 612, 246}}});
    rows = rows + LabelledField({624, 204, 708, 218}, {624, 220, 708, 246}) +
           LabelledField({720, 204, 852, 218}, {720, 220, 852, 246}) +
           LabelledField({396, 256, 612, 270}, {396, 272, 612, 298}) +
           LabelledField({624, 256, 796, 270}, {624, 272, 796, 298}) +
           Rows{{"stream_panel::HoldButtonControl", {804, 275, 850, 295}},
                {kText, {396, 308, 852, 322}},
                {"stream_panel::TrackPickerControl", {396, 324, 852, 350}},
                {kNote, {396, 358, 852, 408}}};
  }
  // One shade over the whole body is enough here, as this tree has no column pills that would
  // shade one side alone.
  return rows + Rows{{kShade, {14, 96, 866, 508}}};
}

// The values are parameter and value pairs given to OpenEditor; they name just what differs from
// the defaults. An empty list therefore opens the send tree as caller with AAC. The name becomes
// part of the test's name, so it may hold letters and digits but no spaces or dashes.
struct Variant {
  const char* name;
  std::vector<std::pair<int, double>> values;
  Rows body;
};

std::vector<Variant> Variants() {
  return {
      {"SendCallerAac", {}, SendTree(false, false)},
      {"SendCallerPcm", {{kSrtCodec, 1}}, SendTree(false, true)},
      {"SendListenerAac", {{kSrtMode, 1}}, SendTree(true, false)},
      {"SendListenerPcm", {{kSrtMode, 1}, {kSrtCodec, 1}}, SendTree(true, true)},
      {"ReceiveNdi", {{kMode, 1}}, ReceiveTree(0)},
      {"ReceiveSrtCaller", {{kMode, 1}, {kReceiveFrom, 1}}, ReceiveTree(1)},
      {"ReceiveSrtListener", {{kMode, 1}, {kReceiveFrom, 1}, {kReceiveSrtMode, 1}}, ReceiveTree(2)},
  };
}

std::unique_ptr<OpenEditor> Open(const Variant& v) { return std::make_unique<OpenEditor>(v.values); }

class Layout : public testing::TestWithParam<Variant> {};

TEST_P(Layout, AttachesTheTablesControlsInOrder) {
  const auto e = Open(GetParam());
  const std::vector<ControlEntry> list = ListControls(*e->g());
  const Rows want = kFrameStart + GetParam().body + kFrameEnd;
  // Must be an ASSERT: the loop below indexes both lists by the same i. On a mismatch the whole
  // list is printed, since one extra control would shift every row after it.
  ASSERT_EQ(list.size(), want.size()) << FormatControlList(list);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i) + ": " + want[i].cls);
    EXPECT_EQ(Class(list[i]), want[i].cls);
    // The tolerance is for edges that are computed in float, such as the logo's right edge; the
    // table's other edges are whole numbers.
    EXPECT_NEAR(list[i].rect.L, want[i].r.L, 0.01);
    EXPECT_NEAR(list[i].rect.T, want[i].r.T, 0.01);
    EXPECT_NEAR(list[i].rect.R, want[i].r.R, 0.01);
    EXPECT_NEAR(list[i].rect.B, want[i].r.B, 0.01);
    EXPECT_EQ(list[i].param, want[i].param);
    EXPECT_EQ(list[i].tag, want[i].tag);
  }
}

// Clears the controls and lays out the same editor a second time, the way a rebuild needs it.
// Anything the first layout left behind that changes the second, such as a control attached twice
// or a rectangle moved, shows up as a difference in the text.
TEST_P(Layout, ABuildAgainGivesTheSameList) {
  const auto e = Open(GetParam());
  const std::string first = FormatControlList(ListControls(*e->g()));
  e->g()->RemoveAllControls();
  e->plugin.LayoutEditor(e->g());
  EXPECT_EQ(FormatControlList(ListControls(*e->g())), first);
}

INSTANTIATE_TEST_SUITE_P(Trees, Layout, testing::ValuesIn(Variants()),
                         [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST(LayoutHeadings, ReceiveHeadingNamesTheSource) {
  for (const auto& [from, heading] : std::vector<std::pair<int, std::string>>{{0, "NDI\u00AE"}, {1, "SRT"}}) {
    const auto e = Open({"", {{kMode, 1}, {kReceiveFrom, from}}, {}});
    // Index 3 is the first control after the three of kFrameStart, and in the receive trees that
    // is the heading.
    auto* text = dynamic_cast<iplug::ITextControl*>(e->g()->GetControl(3));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetStr()), heading);
  }
}

// OnIdle is deliberately not called: the title must already hold the product's name straight after
// the layout.
TEST(LayoutTitle, ShowsTheProductUntilTheIdleWorkWritesTheTrack) {
  OpenEditor e;
  EXPECT_STREQ(dynamic_cast<iplug::ITextControl*>(e.g()->GetControlWithTag(kTitleTag))->GetStr(), "OSMIVANE");
}

// ---- rebuilds

// A control of the test's own: gone after a rebuild, still there without.
constexpr int kMarkerTag = 99;
// The graphics take over the control. It is 1 by 1 in the top left corner, so the clicks these
// tests make do not land on it.
void Mark(OpenEditor& e) { e.g()->AttachControl(new iplug::ITextControl({0, 0, 1, 1}), kMarkerTag); }
// Means something only after Mark: without a marker it is true from the start. A rebuild removes
// the marker for good, so checking for a second rebuild takes a new Mark.
bool Rebuilt(const OpenEditor& e) { return e.g()->GetControlWithTag(kMarkerTag) == nullptr; }

bool HasControlOn(const OpenEditor& e, int param) {
  for (const ControlEntry& c : ListControls(*e.g())) {
    if (c.param == param) return true;
  }
  return false;
}

bool HasClass(const OpenEditor& e, const std::string& cls) {
  for (const ControlEntry& c : ListControls(*e.g())) {
    if (Class(c) == cls) return true;
  }
  return false;
}

struct KeyCase {
  const char* name;
  std::vector<std::pair<int, double>> before;
  int param;
  double value;
  bool rebuilds;
  // Finds something that tells the new tree from the old one, such as a control on a parameter the
  // old tree lacks. It is null in the cases that expect no rebuild.
  std::function<bool(const OpenEditor&)> newTree;
};

class Rebuild : public testing::TestWithParam<KeyCase> {};

TEST_P(Rebuild, OnTheNextTickOnlyForTheTreesKeys) {
  const KeyCase& c = GetParam();
  OpenEditor e(c.before);
  // Settles whatever opening with the earlier values left to do. A rebuild still pending here
  // would take the marker away on the next tick and be mistaken for an answer to the change under
  // test.
  e.plugin.OnIdle();
  ASSERT_FALSE(e.plugin.RebuildPending());
  Mark(e);
  e.HostSets(c.param, c.value);
  // The change by itself must not touch the controls; the rebuild belongs to the idle tick.
  EXPECT_FALSE(Rebuilt(e)) << "not before the tick";
  e.plugin.OnIdle();
  EXPECT_EQ(Rebuilt(e), c.rebuilds);
  if (c.newTree) {
    EXPECT_TRUE(c.newTree(e)) << FormatControlList(ListControls(*e.g()));
  }
}

// Whether a parameter rebuilds depends on the tree on show: kSrtMode does in Send (SrtListener)
// and does not in Receive (SrtModeInReceive). A new parameter that shapes a tree needs a case for
// both sides.
INSTANTIATE_TEST_SUITE_P(
    Keys, Rebuild,
    testing::Values(
        KeyCase{"ModeToReceive", {}, kMode, 1, true, [](const OpenEditor& e) { return HasControlOn(e, kReceiveFrom); }},
        KeyCase{"ModeToSend", {{kMode, 1}}, kMode, 0, true, [](const OpenEditor& e) { return HasControlOn(e, kSrtMode); }},
        KeyCase{"ReceiveFromSrt", {{kMode, 1}}, kReceiveFrom, 1, true,
                [](const OpenEditor& e) { return HasControlOn(e, kReceiveSrtMode); }},
        KeyCase{"ReceiveSrtListener", {{kMode, 1}, {kReceiveFrom, 1}}, kReceiveSrtMode, 1, true,
                [](const OpenEditor& e) { return HasClass(e, "stream_panel::ListenAddressControl"); }},
        KeyCase{"SrtListener", {}, kSrtMode, 1, true,
                [](const OpenEditor& e) { return HasClass(e, "stream_panel::ListenAddressControl"); }},
        KeyCase{"SrtPcm", {}, kSrtCodec, 1, true, [](const OpenEditor& e) { return !HasControlOn(e, kSrtBitrate); }},
        // Not a key of the tree on show, or no key at all.
        KeyCase{"ReceiveFromInSend", {}, kReceiveFrom, 1, false, nullptr},
        KeyCase{"SrtModeInReceive", {{kMode, 1}}, kSrtMode, 1, false, nullptr},
        KeyCase{"SrtPort", {}, kSrtPort, 9100, false, nullptr},
        KeyCase{"Bypass", {}, kBypass, 1, false, nullptr}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The rebuild is put off, not dropped: the mode changes while the entry is open, the first tick
// leaves the controls alone, and the tick after Escape rebuilds without another change from the
// host. The click at 500, 300 lies in the caller's host field, 396 to 612 by 286 to 312, so this
// relies on the default tree.
TEST(RebuildWaits, WhileATextEntryIsOpen) {
  OpenEditor e;
  Mark(e);
  e.Click(500, 300);  // the send HOST field
  ASSERT_TRUE(e.g()->IsTextEntryOpen());
  e.HostSets(kMode, 1);
  e.plugin.OnIdle();
  EXPECT_FALSE(Rebuilt(e));
  e.g()->OnKey(iplug::IGraphics::Key::Escape, "", {});
  ASSERT_FALSE(e.g()->IsTextEntryOpen());
  e.plugin.OnIdle();
  EXPECT_TRUE(Rebuilt(e));
  EXPECT_TRUE(HasControlOn(e, kReceiveFrom));
}

TEST(RebuildWaits, WhileAMenuIsOpen) {
  OpenEditor e;
  Mark(e);
  e.Click(500, 62);  // the CHANNELS dropdown
  ASSERT_TRUE(e.g()->IsPopupMenuOpen());
  e.HostSets(kSrtCodec, 1);
  e.plugin.OnIdle();
  EXPECT_FALSE(Rebuilt(e));
  // Closes the menu without naming an item, so the rebuild that follows can come only from the
  // codec change made while it was open.
  e.g()->AnswerPopupMenu(-1);
  e.plugin.OnIdle();
  EXPECT_TRUE(Rebuilt(e));
}

// A message box runs a loop of its own, in which the host's timer keeps
// calling the idle work: a rebuild then would pull its owner from under it.
struct BoxLoop final : iplug::GraphicsPlatform {
  OpenEditor* e = nullptr;
  // Once set it stays set, so a rebuild in any turn is still seen after the box has closed.
  bool rebuiltWhileOpen = false;
  int turns = 0;
  // Each turn of the message box's loop lands here and plays the host's timer by calling OnIdle.
  // The third turn answers the box, which ends the loop; without an answer ShowMessageBox would
  // not return.
  bool PumpEvents() override {
    e->plugin.OnIdle();
    rebuiltWhileOpen = rebuiltWhileOpen || Rebuilt(*e);
    if (++turns == 3) e->g()->AnswerMessageBox(iplug::kOK);
    return true;
  }
};

TEST(RebuildWaits, WhileAMessageBoxIsOpen) {
  OpenEditor e;
  BoxLoop loop;
  loop.e = &e;
  // Has to be in place before ShowMessageBox, whose loop pumps through the platform that is set.
  e.g()->SetPlatform(&loop);
  Mark(e);
  e.HostSets(kMode, 1);
  EXPECT_EQ(e.g()->ShowMessageBox("Replace?", "Preset", iplug::kMB_OK), iplug::kOK);
  EXPECT_FALSE(loop.rebuiltWhileOpen);
  // Shows that the idle work did run while the box was open; with no turns the flag checked above
  // would be false for no reason.
  EXPECT_GE(loop.turns, 3);
  // loop is declared after e and so is destroyed first; the fixture's own platform goes back in so
  // that the editor is not left pointing at a dead one.
  e.g()->SetPlatform(&e.platform);
  e.plugin.OnIdle();
  EXPECT_TRUE(Rebuilt(e));
}

// The preset bar's menu button opens the settings menu, whose update items
// come through the update notice.
TEST(SettingsMenu, OpensFromThePresetBarWithTheUpdateItems) {
  OpenEditor e;
  e.Click(846, 16);
  ASSERT_TRUE(e.g()->IsPopupMenuOpen());
  const SettingsMenuControl* holder = nullptr;
  // Searched by type because this control has no tag, no parameter and an empty rectangle to find
  // it by.
  for (int i = 0; i < e.g()->NControls() && !holder; ++i) {
    holder = dynamic_cast<const SettingsMenuControl*>(e.g()->GetControl(i));
  }
  ASSERT_NE(holder, nullptr);
  bool updates = false;
  for (int i = 0; i < holder->Menu().NItems(); ++i) {
    updates = updates || std::string(holder->Menu().GetItem(i)->GetText()) == "Check for updates";
  }
  EXPECT_TRUE(updates);
}

// The hook is given the pill's rectangle and moves only the title's right edge: a pill starting at
// 290 leaves a gap of 10, so the title ends at 280. An empty rectangle stands for a hidden pill
// and brings back 373, the right edge the title has in kFrameEnd.
TEST(TitleRectHook, MakesRoomLeftOfTheUpdatePillAndGivesItBack) {
  OpenEditor e;
  const auto hook = bindings::TitleRectHook(e.g(), 373, 28);
  iplug::IControl* title = e.g()->GetControlWithTag(kTitleTag);
  hook({290, 50, 372, 74});
  EXPECT_EQ(title->GetRECT().R, 280);
  EXPECT_EQ(title->GetRECT().L, 28);
  hook({0, 0, 0, 0});
  EXPECT_EQ(title->GetRECT().R, 373);
}

// The texts drawn in a rectangle when the region over it is drawn.
std::vector<std::string> TextsDrawnIn(iplug::IGraphics& g, const IRECT& r) {
  g.StartRecording();
  g.Draw(r);
  std::vector<std::string> texts;
  for (const iplug::DrawCall& call : g.TakeRecording()) {
    // Drawing a region can also draw other controls that touch it, so a text counts only if it was
    // drawn in exactly this rectangle.
    if (call.op == "DrawText" && call.rect == r) texts.push_back(call.text);
  }
  return texts;
}

// A title wider than its room ends in "…" on a whole character, within the
// room it has with the update pill shown and without it, at every scale; a
// short one is drawn as it is.
TEST(TitleEllipsis, ALongTitleEndsInAnEllipsisThatFits) {
  OpenEditor e;
  auto* title = static_cast<iplug::ITextControl*>(e.g()->GetControlWithTag(kTitleTag));
  const auto hook = bindings::TitleRectHook(e.g(), 373, 28);
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string text = "#3: Lead vocal \xC2\xB7 wireless handheld, stage left";
  for (const float scale : {0.75f, 1.0f, 2.0f}) {
    e.plugin.ResizeEditorToScale(scale);
    // The empty rectangle leaves the title 373 - 28 = 345 units, the pill at 290 leaves 280 - 28 =
    // 252. Both widths are tried at each scale, as text may measure differently from one scale to
    // the next.
    for (const IRECT pill : {IRECT{}, IRECT{290, 50, 372, 74}}) {
      hook(pill);
      // From the second round on, the short title follows a shortened one, so a cut text left over
      // from the round before would show here.
      title->SetStr("Drums");
      EXPECT_EQ(TextsDrawnIn(*e.g(), title->GetRECT()), std::vector<std::string>{"Drums"});
      title->SetStr(text.c_str());
      const std::vector<std::string> drawn = TextsDrawnIn(*e.g(), title->GetRECT());
      ASSERT_EQ(drawn.size(), 1u) << scale;
      const std::string& shown = drawn[0];
      ASSERT_GT(shown.size(), ellipsis.size());
      EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << scale << " " << pill.R;
      const std::string kept = shown.substr(0, shown.size() - ellipsis.size());
      // What stands before the ellipsis must be the beginning of the title, byte for byte.
      EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << shown;
      IRECT box;
      EXPECT_LE(e.g()->MeasureText(title->GetText(), shown.c_str(), box), title->GetRECT().W()) << shown;
      // Makes sure that the full title really is too wide for this room; otherwise the ellipsis
      // would have been uncalled for.
      EXPECT_GT(e.g()->MeasureText(title->GetText(), text.c_str(), box), title->GetRECT().W());
    }
  }
}

// Pills, segments and knobs show the value they are given: host automation
// must reach them.
TEST(HostAutomation, ReachesTheControlsOnTheParameter) {
  OpenEditor e;
  e.HostSets(kBypass, 1);
  e.HostSets(kSrtLevel, -12);
  e.g()->ForControlWithParam(kBypass, [](iplug::IControl& c) { EXPECT_EQ(c.GetValue(), 1.0); });
  // Controls hold normalized values from 0 to 1 while HostSets is given -12, so the comparison
  // goes through the parameter's own conversion.
  const double level = e.plugin.GetParam(kSrtLevel)->GetNormalized();
  // Counted because the checks in the lambda would also pass if no control were visited.
  int reached = 0;
  e.g()->ForControlWithParam(kSrtLevel, [&](iplug::IControl& c) {
    EXPECT_DOUBLE_EQ(c.GetValue(), level);
    ++reached;
  });
  EXPECT_EQ(reached, 2);  // the knob and its caption
}

// The new text control starts without the line, and the line itself is the same before and after
// the mode change. Writing it only when it changes would leave the control blank, so a rebuild has
// to write it again.
TEST(Rebuild, ShowsTheInformationLineAgainThoughItDidNotChange) {
  OpenEditor e;
  e.plugin.OnIdle();
  const std::string line = e.plugin.InfoLine();
  ASSERT_FALSE(line.empty());
  e.HostSets(kMode, 1);
  e.plugin.OnIdle();
  EXPECT_EQ(dynamic_cast<iplug::ITextControl*>(e.g()->GetControlWithTag(kInfoLineTag))->GetStr(), line);
}

}  // namespace
}  // namespace osmivane::editor_test
