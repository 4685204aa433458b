// Editor scaling: the scale setter with its limits, the scale read back,
// and the corner grip dragged in window pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"

namespace osmivane {
namespace {

using iplug::ECursor;
using iplug::IGraphics;
using iplug::IMouseMod;

// The session is declared last and so destroyed first, while the plug-in and platform it was built
// on still exist.
struct OpenEditor {
  Osmivane plugin{iplug::InstanceInfo{}};
  iplug::HeadlessPlatform platform;
  std::unique_ptr<iplug::EditorSession> session;
  explicit OpenEditor(float screenScale = 1.0f) {
    // The screen scale is given to the plug-in before the session is created, and to the graphics
    // through the callback passed to the session.
    plugin.SetScreenScale(screenScale);
    session = std::make_unique<iplug::EditorSession>(plugin, &platform,
                                                     [screenScale](IGraphics& g) { g.SetScreenScale(screenScale); });
    platform.SetGraphics(g());
  }
  IGraphics* g() const { return session->Graphics(); }
  std::pair<int, int> Window() const { return {g()->WindowWidth(), g()->WindowHeight()}; }
};

// Width and height are window pixels, so they include the screen scale: 880 x 2 x 1.5 = 2640.
struct ScaleCase {
  float asked;
  float screen;
  float scale;
  int width;
  int height;
};

class ResizeToScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(ResizeToScale, GivesTheStatedSize) {
  const ScaleCase c = GetParam();
  OpenEditor e(c.screen);
  e.plugin.ResizeEditorToScale(c.asked);
  EXPECT_FLOAT_EQ(e.g()->GetDrawScale(), c.scale);
  EXPECT_EQ(e.Window(), (std::pair<int, int>{c.width, c.height}));
  // The size the plug-in keeps must follow the window, not only the drawing.
  EXPECT_EQ(e.plugin.GetEditorWidth(), c.width);
}

// Halves round up: 562 x 0.75 = 421.5 gives 422, and 562 x 1.25 = 702.5 gives 703. A request for
// 0.5 is raised to 0.75 and one for 3 is lowered to 2.
INSTANTIATE_TEST_SUITE_P(Scales, ResizeToScale,
                         testing::Values(ScaleCase{0.75f, 1, 0.75f, 660, 422}, ScaleCase{1.0f, 1, 1.0f, 880, 562},
                                         ScaleCase{1.25f, 1, 1.25f, 1100, 703}, ScaleCase{1.5f, 1, 1.5f, 1320, 843},
                                         ScaleCase{2.0f, 1, 2.0f, 1760, 1124}, ScaleCase{0.5f, 1, 0.75f, 660, 422},
                                         ScaleCase{3.0f, 1, 2.0f, 1760, 1124},
                                         // Above screen scale 1 the size rules alone would allow 3.
                                         ScaleCase{3.0f, 1.5f, 2.0f, 2640, 1686}));

TEST(EditorScale, ClosedEditorKeepsItsSizeAndReportsTheRemembered) {
  Osmivane plugin{iplug::InstanceInfo{}};
  EXPECT_FLOAT_EQ(plugin.EditorScale(), 1.0f);
  // With no editor open the request changes nothing, so the width stays 880. A size set directly
  // is remembered, and the scale is derived from it: 1320 / 880 = 1.5.
  plugin.ResizeEditorToScale(2.0f);
  EXPECT_EQ(plugin.GetEditorWidth(), 880);
  plugin.SetEditorSize(1320, 843);
  EXPECT_FLOAT_EQ(plugin.EditorScale(), 1.5f);
}

TEST(EditorScale, OpenEditorReportsItsOwn) {
  OpenEditor e;
  e.plugin.ResizeEditorToScale(1.25f);
  EXPECT_FLOAT_EQ(e.plugin.EditorScale(), 1.25f);
}

// The grip sits at (866,548)-(878,560) in base units.
struct Grip {
  OpenEditor& e;
  float x, y;
  // Presses at the middle of the grip. Mouse events are in window pixels, so the base point
  // (872,554) is multiplied by the scale at the time of the press.
  explicit Grip(OpenEditor& editor) : e(editor) {
    const float s = e.g()->GetTotalScale();
    x = 872.0f * s;
    y = 554.0f * s;
    IMouseMod mod;
    mod.L = true;
    e.g()->OnMouseDown(x, y, mod);
  }
  // The pointer position is accumulated from the press and not taken from where the grip has moved
  // to, as with a real mouse.
  void MoveBy(float dx, float dy) {
    x += dx;
    y += dy;
    IMouseMod mod;
    mod.L = true;
    e.g()->OnMouseMove(x, y, mod);
  }
  // Leaving the scope releases the button and ends the drag. The editor must outlive the grip, so
  // it is declared first.
  ~Grip() { e.g()->OnMouseUp(x, y, {}); }
};

TEST(CornerGrip, CornerFollowsThePointerAtEveryScale) {
  for (float start : {1.0f, 1.25f, 0.75f}) {
    OpenEditor e;
    e.plugin.ResizeEditorToScale(start);
    const int startWidth = e.g()->WindowWidth();
    Grip grip(e);
    for (int step = 1; step <= 20; ++step) {
      // 3 pixels of height are worth about 4.7 of width at 880:562, less than the 7 moved
      // sideways, so the horizontal movement sets the size.
      grip.MoveBy(7.0f, 3.0f);
      EXPECT_NEAR(e.g()->WindowWidth(), startWidth + 7 * step, 1) << "start " << start << " step " << step;
    }
    // Each of these steps is mostly vertical, but from the press the pointer ends 110 to the right
    // and 30 up, so the width must be the start plus 110.
    for (int step = 1; step <= 10; ++step) grip.MoveBy(-3.0f, -9.0f);
    EXPECT_NEAR(e.g()->WindowWidth(), startWidth + 140 - 30, 1) << start;
  }
}

TEST(CornerGrip, StopsAtTheLimitsWithoutFurtherResizes) {
  OpenEditor e;
  {
    Grip grip(e);
    grip.MoveBy(3000.0f, 0.0f);
    EXPECT_EQ(e.Window(), (std::pair<int, int>{1760, 1124}));
    // Once the limit is reached, moving further must not send the platform another window size.
    const size_t resizes = e.platform.windowSizes.size();
    grip.MoveBy(50.0f, 50.0f);
    EXPECT_EQ(e.platform.windowSizes.size(), resizes);
  }
  {
    // A new press, since the first grip was released with its scope; it reads the scale again, now
    // 2.
    Grip grip(e);
    grip.MoveBy(-3000.0f, -3000.0f);
    EXPECT_EQ(e.Window(), (std::pair<int, int>{660, 422}));
    const size_t resizes = e.platform.windowSizes.size();
    grip.MoveBy(-10.0f, 0.0f);
    EXPECT_EQ(e.platform.windowSizes.size(), resizes);
  }
}

TEST(CornerGrip, DoubleClickReturnsToScaleOne) {
  OpenEditor e;
  e.plugin.ResizeEditorToScale(1.5f);
  // The grip's middle in window pixels at scale 1.5, which is (1308,831).
  e.g()->OnMouseDblClick(872.0f * 1.5f, 554.0f * 1.5f, {});
  e.g()->OnMouseUp(872.0f * 1.5f, 554.0f * 1.5f, {});
  EXPECT_EQ(e.Window(), (std::pair<int, int>{880, 562}));
}

TEST(CornerGrip, ShowsTheResizeCursorAndRestoresThePrevious) {
  OpenEditor e;
  e.g()->SetMouseCursor(ECursor::HAND);
  e.g()->OnMouseMove(872, 554, {});
  EXPECT_EQ(e.g()->GetMouseCursor(), ECursor::SIZENWSE);
  // A second move within the grip must not save the resize cursor as the previous one; otherwise
  // leaving would restore the wrong cursor. It also sends the platform nothing, hence three
  // entries below.
  e.g()->OnMouseMove(873, 555, {});
  e.g()->OnMouseMove(400, 300, {});
  EXPECT_EQ(e.g()->GetMouseCursor(), ECursor::HAND);
  EXPECT_EQ(e.platform.cursors, (std::vector<ECursor>{ECursor::HAND, ECursor::SIZENWSE, ECursor::HAND}));
}

TEST(Rebuild, LeavesTitleAndGripAndWaitsForAnOpenMenu) {
  OpenEditor e;
  ASSERT_NE(e.g()->GetControlWithTag(kTitleTag), nullptr);
  e.plugin.OnIdle();
  const int controls = e.g()->NControls();
  iplug::IPopupMenu menu({"a"});
  e.g()->CreatePopupMenu(*e.g()->GetControl(0), menu, {0, 0, 10, 10});
  // Requests a rebuild while the menu is open. The idle tick must leave it pending, and only the
  // tick after the menu is answered, here with no choice, may carry it out.
  e.plugin.SetAccentIndex(1);
  e.plugin.OnIdle();
  EXPECT_TRUE(e.plugin.RebuildPending());
  e.g()->AnswerPopupMenu(-1);
  e.plugin.OnIdle();
  EXPECT_FALSE(e.plugin.RebuildPending());
  // Attaching the title or the grip a second time would raise this count.
  EXPECT_EQ(e.g()->NControls(), controls);
}

}  // namespace
}  // namespace osmivane
