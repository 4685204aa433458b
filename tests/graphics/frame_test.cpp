// The frame rules: IsDirty once per control per frame, flags cleared before
// drawing, every control overlapping a dirty one redrawn in attach order.

#include <gtest/gtest.h>

#include "platform/graphics/kit/ipanel_control.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics_test {
namespace {

// Three logging controls over a panel background, which is control 0. A and B share the strip from
// x 100 to 110, while C stands apart from x 300, so a test can tell a redraw caused by overlap
// from a redraw of everything.
struct Scene : Editor {
  LoggingControl* a;
  LoggingControl* b;
  LoggingControl* c;
  Scene() {
    g.AttachPanelBackground({255, 10, 10, 10});
    a = Add("A", {10, 10, 110, 60});
    b = Add("B", {100, 10, 200, 60});
    c = Add("C", {300, 10, 400, 60});
    // This frame uses up the initial marks, so each test begins with a clean window. It also
    // counts as one IsDirty call per control.
    g.OnFrame();  // everything starts dirty
  }
  std::vector<IControl*> Drawn() const { return g.LastDrawn(); }
};

TEST(Frame, AsksEveryControlOncePerFrame) {
  Scene s;
  s.g.OnFrame();
  s.g.OnFrame();
  // One call from the frame in Scene's constructor and two from the frames above.
  EXPECT_EQ(s.a->isDirtyCalls, 3);
  EXPECT_EQ(s.b->isDirtyCalls, 3);
  EXPECT_EQ(s.c->isDirtyCalls, 3);
}

TEST(Frame, NothingDirtyDrawsNothing) {
  Scene s;
  EXPECT_FALSE(s.g.OnFrame());
}

TEST(Frame, RedrawsWhatOverlapsTheDirtyControlInAttachOrder) {
  Scene s;
  s.b->SetDirty(false);
  ASSERT_TRUE(s.g.OnFrame());
  // A is clean but is redrawn because it overlaps B, and the background because it lies under
  // both. The vector comparison checks the order as well as the members.
  EXPECT_EQ(s.Drawn(), (std::vector<IControl*>{s.g.GetControl(0), s.a, s.b}));
}

TEST(Frame, HiddenControlClearsItsRegionButIsNotDrawn) {
  Scene s;
  s.c->Hide(true);
  ASSERT_TRUE(s.g.OnFrame());
  EXPECT_EQ(s.Drawn(), (std::vector<IControl*>{s.g.GetControl(0)}));
}

TEST(Frame, MarkMadeDuringDrawCarriesToTheNextFrame) {
  Scene s;
  s.a->markDuringDraw = true;
  // The flag is cleared before Draw runs, so the mark A makes inside Draw survives this frame. The
  // switch goes off before the second frame, or that frame would leave a mark too and the third
  // could not be clean.
  s.a->SetDirty(false);
  ASSERT_TRUE(s.g.OnFrame());
  s.a->markDuringDraw = false;
  EXPECT_TRUE(s.g.OnFrame());
  EXPECT_FALSE(s.g.OnFrame());
}

TEST(Frame, ResizeRedrawsEverything) {
  Scene s;
  s.g.Resize(880, 562, 2.0f);
  ASSERT_TRUE(s.g.OnFrame());
  // The background and the three controls. The platform is given the size in pixels: 880 * 2 =
  // 1760 and 562 * 2 = 1124.
  EXPECT_EQ(s.Drawn().size(), 4u);
  EXPECT_EQ(s.platform.windowSizes.back(), (std::pair<int, int>{1760, 1124}));
}

TEST(Frame, SetAllControlsDirtyTriggersNoAction) {
  Scene s;
  int actions = 0;
  s.a->SetActionFunction([&](IControl*) { ++actions; });
  s.g.SetAllControlsDirty();
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(s.g.OnFrame());
}

// The controls' tests read geometry and blends from the recording.
TEST(Recording, KeepsBlendWeightStrokeRadiusAnglesAndAlignment) {
  Editor e;
  const IBlend half(EBlend::Default, 0.5f);
  e.g.StartRecording();
  e.g.FillRoundRect({255, 1, 2, 3}, {0, 0, 10, 10}, 5.0f, &half);
  e.g.DrawRoundRect({56, 4, 5, 6}, {0, 0, 10, 10}, 5.0f, nullptr, 1.0f);
  e.g.DrawArc({36, 7, 8, 9}, 50, 50, 20, -135.0f, 135.0f, nullptr, 2.0f);
  e.g.DrawText(IText(12.0f, {}).WithAlign(EAlign::Far), "ms", {0, 0, 100, 20}, &half);
  const std::vector<DrawCall> calls = e.g.TakeRecording();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].weight, 0.5f);
  EXPECT_EQ(calls[0].radius, 5.0f);
  // A null blend is recorded as full weight.
  EXPECT_EQ(calls[1].weight, 1.0f);
  EXPECT_EQ(calls[1].thickness, 1.0f);
  EXPECT_EQ(calls[2].angle1, -135.0f);
  EXPECT_EQ(calls[2].angle2, 135.0f);
  EXPECT_EQ(calls[2].thickness, 2.0f);
  // An arc is recorded by its bounding square: centre 50 less and plus radius 20 gives 30 to 70.
  EXPECT_EQ(calls[2].rect, (IRECT{30, 30, 70, 70}));
  EXPECT_EQ(calls[3].align, EAlign::Far);
  EXPECT_EQ(calls[3].weight, 0.5f);
}

}  // namespace
}  // namespace graphics_test
