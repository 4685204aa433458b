// Pointer and key dispatch: event sequences in window pixels against the
// calls the controls and the host receive.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/graphics/graphics_fixture.h"

namespace graphics_test {
namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The expected log is compared whole and in order, so an extra call fails the case as
// a lost one does.
struct DispatchCase {
  const char* name;
  const char* script;
  Log expected;
};

// A (10,10)-(110,60) on "Level"; B (100,10)-(200,60) over A's right edge;
// C (300,10)-(400,60) without a parameter. Script words: down/rdown/dbl/up/
// move X Y (pixels), leave, esc, scale S (Resize keeping capture), entry and
// menu (C opens one), rebuild (RemoveAllControls), hideB, view W H (the
// window's size as the host made it; the picture sits centred in it).
void RunScript(Editor& e, const std::string& script) {
  std::istringstream in(script);
  std::string word;
  IPopupMenu menu({"One", "Two"});
  while (in >> word) {
    float x = 0, y = 0;
    IMouseMod mod;
    mod.L = true;
    if (word == "down" || word == "rdown" || word == "dbl" || word == "up" || word == "move") {
      in >> x >> y;
      if (word == "rdown") {
        mod.L = false;
        mod.R = true;
      }
      if (word == "down" || word == "rdown") e.g.OnMouseDown(x, y, mod);
      if (word == "dbl") e.g.OnMouseDblClick(x, y, mod);
      if (word == "up") e.g.OnMouseUp(x, y, mod);
      if (word == "move") e.g.OnMouseMove(x, y, mod);
    } else if (word == "leave") {
      e.g.OnMouseOut();
    } else if (word == "esc") {
      e.g.OnKey(IGraphics::Key::Escape, "", {});
    } else if (word == "scale") {
      float s = 1;
      in >> s;
      e.g.Resize(880, 562, s);
    } else if (word == "entry") {
      e.g.CreateTextEntry(*e.g.GetControl(2), {}, {300, 10, 400, 60}, "typed", kNoValIdx);
    } else if (word == "menu") {
      e.g.CreatePopupMenu(*e.g.GetControl(2), menu, {300, 10, 400, 60}, 0);
    } else if (word == "rebuild") {
      e.g.RemoveAllControls();
    } else if (word == "view") {
      int w = 0, h = 0;
      in >> w >> h;
      e.g.SetViewSize(w, h);
    } else if (word == "hideB") {
      e.g.GetControl(1)->Hide(true);
    } else {
      FAIL() << "unknown script word " << word;
    }
  }
}

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, CallsMade) {
  Editor e;
  // The order fixes the indexes RunScript uses, B as 1 and C as 2, and puts B above A where they
  // overlap, from x = 100 to 110. Only A has a parameter, hence begin 0 and end 0 around its
  // presses alone.
  e.Add("A", {10, 10, 110, 60}, 0);
  e.Add("B", {100, 10, 200, 60});
  e.Add("C", {300, 10, 400, 60});
  RunScript(e, GetParam().script);
  EXPECT_EQ(e.log, GetParam().expected) << GetParam().script;
}

const DispatchCase kCases[] = {
    {"click_on_parameter_control_brackets_the_gesture", "down 20 20 up 20 20",
     {"begin 0", "A down", "A up", "end 0", "A over"}},
    {"drag_across_controls_stays_with_the_pressed_one", "down 20 20 move 150 30 move 350 30 up 350 30",
     {"begin 0", "A down", "A drag 130,10", "A drag 200,0", "A up", "end 0", "C over"}},
    {"hover_moves_out_then_over_and_leaving_clears_it", "move 20 20 move 150 20 move 350 20 leave",
     {"A over", "A out", "B over", "B out", "C over", "C out"}},
    {"later_control_is_hit_first", "down 105 20 up 105 20", {"B down", "B up", "B over"}},
    {"hidden_control_is_skipped", "hideB down 105 20 up 105 20", {"begin 0", "A down", "A up", "end 0", "A over"}},
    {"double_click_replaces_the_second_press", "down 20 20 up 20 20 dbl 20 20 up 20 20",
     {"begin 0", "A down", "A up", "end 0", "A over", "begin 0", "A dbl", "A up", "end 0"}},
    {"right_click_reaches_the_control", "rdown 350 20 up 350 20", {"C right down", "C up", "C over"}},
    {"press_during_entry_commits_it_and_is_not_delivered", "entry down 20 20 up 20 20 down 20 20 up 20 20",
     {"C entry typed", "begin 0", "A down", "A up", "end 0", "A over"}},
    {"escape_cancels_an_entry_without_an_answer", "entry esc down 350 20", {"C down"}},
    {"press_during_menu_dismisses_it_and_is_not_delivered", "menu down 20 20 up 20 20", {"C menu null"}},
    {"escape_dismisses_a_menu", "menu esc", {"C menu null"}},
    {"rebuild_under_a_menu_answers_nobody", "menu rebuild down 350 30 esc", {}},
    {"drag_deltas_are_base_units_at_scale_2", "scale 2 down 40 40 move 60 50 up 60 50",
     {"begin 0", "A down", "A drag 10,5", "A up", "end 0", "A over"}},
    // 880 x 562 at 1.5 is 1320 x 843: centred in 1400 x 900 it starts at
    // (40, 28), where presses are mapped from too.
    {"a_view_off_the_aspect_maps_presses_through_its_bands", "scale 1.5 view 1400 900 down 130 80 up 130 80",
     {"begin 0", "A down", "A up", "end 0", "A over"}},
    {"a_press_in_a_band_hits_nothing", "scale 1.5 view 1400 900 down 130 20 up 130 20 down 30 50", {}},
    {"drag_deltas_ignore_the_bands", "scale 2 view 1900 1200 down 110 78 move 130 88 up 130 88",
     {"begin 0", "A down", "A drag 10,5", "A up", "end 0", "A over"}},
    {"capture_survives_a_resize_mid_drag", "down 20 20 move 30 20 scale 2 move 50 20 up 50 20",
     {"begin 0", "A down", "A drag 10,0", "A drag 10,0", "A up", "end 0", "A over"}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, Dispatch, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveAllControls, ClosesEntryAndBoxDropsHoverAndRestoresArrow) {
  Editor e;
  e.Add("A", {10, 10, 110, 60});
  // Sets up a hover, and the next lines a cursor and an open entry, so that each check below has
  // something to see cleared.
  e.g.OnMouseMove(20, 20, {});
  e.g.SetMouseCursor(ECursor::HAND);
  e.g.CreateTextEntry(*e.g.GetControl(0), {}, {10, 10, 110, 60}, "x");
  e.g.RemoveAllControls();
  EXPECT_FALSE(e.g.IsTextEntryOpen());
  EXPECT_EQ(e.g.GetMouseOverControl(), nullptr);
  EXPECT_EQ(e.g.GetCapturedControl(), nullptr);
  EXPECT_EQ(e.g.GetMouseCursor(), ECursor::ARROW);
  EXPECT_EQ(e.platform.cursors.back(), ECursor::ARROW);
}

}  // namespace
}  // namespace graphics_test

namespace graphics_test {
namespace {

// A value sent from one control reaches the host once and shows on every
// other control of the same parameter, without being sent back.
TEST(SetDirtyWithAction, SendsInsideThePressGestureAndUpdatesPeers) {
  Editor e;
  auto* sender = e.Add("S", {0, 0, 50, 50}, 1);
  auto* peer = e.Add("P", {100, 0, 150, 50}, 1);
  auto* other = e.Add("O", {200, 0, 250, 50}, 0);
  e.g.OnMouseDown(10, 10, {});
  sender->SetValue(1.0);
  sender->SetDirty(true);
  e.g.OnMouseUp(10, 10, {});
  // The single perform lies between begin 1 and end 1; a peer sending the value back would add a
  // second one.
  EXPECT_EQ(e.log, (Log{"begin 1", "S down", "perform 1", "S up", "end 1", "S over"}));
  EXPECT_DOUBLE_EQ(peer->GetValue(), 1.0);
  EXPECT_DOUBLE_EQ(other->GetValue(), 0.0);
  // Controls hold normalised values and the parameter its own units: 1.0 on the sender is 2.0
  // here.
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(1)->Value(), 2.0);
}

// The framework's own double click: a parameter-bound control returns to the
// default; one without a parameter takes the second press as a press, so a
// quick second click is never lost.
struct PlainControl : IControl {
  using IControl::IControl;
  // Counts OnMouseDown calls only. The double-click handler is not overridden, so the inherited
  // behaviour is what gets tested.
  int presses = 0;
  void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
  void Draw(IGraphics&) override {}
};

TEST(DoubleClickDefault, ResetsAParameterOrCountsAsAPress) {
  Editor e;
  // Moved off the default of 0.0 so that the reset is visible.
  e.delegate.GetParam(0)->Set(-30.0);
  auto* bound = static_cast<PlainControl*>(e.g.AttachControl(new PlainControl({0, 0, 50, 50}, 0)));
  auto* plain = static_cast<PlainControl*>(e.g.AttachControl(new PlainControl({100, 0, 150, 50})));
  e.g.OnMouseDblClick(10, 10, {});
  e.g.OnMouseUp(10, 10, {});
  EXPECT_DOUBLE_EQ(e.delegate.GetParam(0)->Value(), 0.0);
  // The reset takes the place of the press, so the bound control gets no OnMouseDown.
  EXPECT_EQ(bound->presses, 0);
  e.g.OnMouseDown(110, 10, {});
  e.g.OnMouseUp(110, 10, {});
  // The second press of a double click arrives as this call instead of OnMouseDown, so the count
  // of 2 is one from each.
  e.g.OnMouseDblClick(110, 10, {});
  e.g.OnMouseUp(110, 10, {});
  EXPECT_EQ(plain->presses, 2);
}

}  // namespace
}  // namespace graphics_test
