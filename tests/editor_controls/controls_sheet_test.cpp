// The sheet of every control in its states, drawn offscreen at scales 1
// and 2 (build/snapshots/controls-sheet-*.png; docs/editor keeps a copy)
// and probed where the common look fixes the colour: the selected segment's
// accent at alpha 56, the shade over a 250-grey heading, the disabled
// dropdown at half opacity, a note's lines cut at its bottom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/editor_controls/controls_sheet.h"

namespace editor_controls_test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// Over: what a colour of alpha a out of 255 leaves over a background.
int Over(int top, int a, int under) { return static_cast<int>(std::lround((top * a + under * (255 - a)) / 255.0)); }

class ControlsSheet : public testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    std::string why;
    mRenderer = OffscreenRenderer::Create(why);
    if (!mRenderer) GTEST_SKIP() << "no offscreen GL: " << why;
    const float s = GetParam();
    IGraphics g(&mParams, 880, 562, s);
    mRenderer->Attach(g);
    BuildControlsSheet(g);
    mImage = mRenderer->Render(g);
    const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
    fs::create_directories(dir);
    WritePng(mImage, (dir / ("controls-sheet-" + std::to_string(static_cast<int>(s)) + "x.png")).string());
  }
  // The pixel at a point given in base units.
  Rgb At(float x, float y) const {
    const float s = GetParam();
    const size_t i = (static_cast<size_t>(y * s) * static_cast<size_t>(mImage.width) + static_cast<size_t>(x * s)) * 4;
    return {mImage.rgba[i], mImage.rgba[i + 1], mImage.rgba[i + 2]};
  }
  SheetParams mParams;
  std::unique_ptr<OffscreenRenderer> mRenderer;
  Image mImage;
};

TEST_P(ControlsSheet, SelectedSegmentIsTheAccentAtAlpha56) {
  const Rgb p = At(kSelectedSegment.L + 10, kSelectedSegment.MH());
  EXPECT_NEAR(p.r, Over(kSheetAccent.R, 56, kSheetBackground.R), 2);
  EXPECT_NEAR(p.g, Over(kSheetAccent.G, 56, kSheetBackground.G), 2);
  EXPECT_NEAR(p.b, Over(kSheetAccent.B, 56, kSheetBackground.B), 2);
}

TEST_P(ControlsSheet, ShadeDarkensA250GreyHeadingToAbout94) {
  int brightest = 0;
  for (float y = kShadedHeading.T; y < kShadedHeading.B; y += 0.5f) {
    for (float x = kShadedHeading.L; x < kShadedHeading.L + 110; x += 0.5f) brightest = std::max(brightest, At(x, y).r);
  }
  EXPECT_NEAR(brightest, Over(20, 173, 250), 3);
  EXPECT_NEAR(Over(20, 173, 250), 94, 1);
}

TEST_P(ControlsSheet, DisabledDropdownIsDrawnAtHalfOpacity) {
  const Rgb fill = At(kDisabledDropdown.R - 40, kDisabledDropdown.T + 5);
  EXPECT_NEAR(fill.r, Over(14, 128, kSheetBackground.R), 2);
  // Its outline stays the plain border though the pointer is over it.
  const Rgb plainBorder = At(20 + 90, 40.25f);
  const Rgb border = At(kDisabledDropdown.L + 90, 40.25f);
  EXPECT_LT(border.r, plainBorder.r);
}

TEST_P(ControlsSheet, NoteLinesBelowItsBottomAreCut) {
  int litInside = 0;
  for (float y = kCutNote.T; y < kCutNote.B; y += 0.5f) {
    for (float x = kCutNote.L; x < kCutNote.R; x += 0.5f) litInside += At(x, y).r > 40 ? 1 : 0;
  }
  EXPECT_GT(litInside, 50);
  // Below the clip (bottom + 0.75) and above the next row: background only.
  for (float y = kCutNote.B + 1.0f; y < kCutNote.B + 14.0f; y += 0.5f) {
    for (float x = kCutNote.L; x < kCutNote.R; x += 0.5f) {
      ASSERT_EQ(At(x, y).r, kSheetBackground.R) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlsSheet, testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
}  // namespace editor_controls_test
