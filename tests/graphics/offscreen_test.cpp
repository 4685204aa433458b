// Offscreen pixels: the test scene at scales 1 and 2 through EGL, probed
// where the scene's colours are known, and the logo against rsvg-convert's
// rendering of the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/graphics/test_scene.h"

namespace graphics_test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Rows follow each other without padding, four bytes to a pixel. In an image 880 wide, pixel (5,
// 5) starts at byte (5 * 880 + 5) * 4 = 17620. Alpha is left out, and x and y must lie inside the
// image because nothing checks them.
Rgb At(const Image& image, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// The tolerance holds for each channel by itself, not for their sum.
bool Near(Rgb a, Rgb b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

fs::path SnapshotDir() {
  const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
  fs::create_directories(dir);
  return dir;
}

class Offscreen : public testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    std::string why;
    mRenderer = OffscreenRenderer::Create(why);
    // A skip in SetUp keeps the test body from running, which is why the tests use mRenderer
    // without a null check.
    if (!mRenderer) GTEST_SKIP() << "no offscreen GL: " << why;
  }
  // The graphics lives just for this call, without a delegate; the image is returned by value and
  // outlasts it.
  Image RenderScene(float scale) {
    IGraphics g(nullptr, 880, 562, scale);
    mRenderer->Attach(g);
    BuildTestScene(g);
    return mRenderer->Render(g);
  }
  std::unique_ptr<OffscreenRenderer> mRenderer;
};

TEST_P(Offscreen, SceneProbes) {
  const float s = GetParam();
  const Image image = RenderScene(s);
  ASSERT_EQ(image.width, static_cast<int>(std::lround(880 * s)));
  ASSERT_EQ(image.height, static_cast<int>(std::lround(562 * s)));
  WritePng(image, (SnapshotDir() / ("test-scene-" + std::to_string(static_cast<int>(s)) + "x.png")).string());
  // Takes layout coordinates and scales them to pixels, so the same probes serve both scales:
  // (110, 70) is read at (220, 140) at scale 2.
  const auto px = [&](float x, float y) { return At(image, static_cast<int>(x * s), static_cast<int>(y * s)); };
  // No control paints here, so the background must match exactly.
  EXPECT_EQ(px(5, 5), (Rgb{10, 10, 10}));
  EXPECT_TRUE(Near(px(40, 40), {220, 40, 40}));
  // Half the blue over the red, and over the background.
  EXPECT_TRUE(Near(px(110, 70), {130, 65, 135}, 3));
  // Half of blue (40, 90, 230) and half of the background (10, 10, 10) make (25, 50, 120). Over
  // the red (220, 40, 40) the same sum gives (130, 65, 135).
  EXPECT_TRUE(Near(px(150, 100), {25, 50, 120}, 3));
  // At x 505 the triangle's slanted side is at y 35, so y 70 lies well inside.
  EXPECT_TRUE(Near(px(505, 70), {250, 200, 60}));
  EXPECT_TRUE(Near(px(590, 50), {120, 200, 250}));
  // The clipped text leaves nothing below its rectangle grown by 0.75.
  for (float x = kSceneClippedText.L; x < kSceneClippedText.R; x += 0.5f) {
    // 1.5 below the edge is past the permitted 0.75. The half-unit steps visit each pixel column
    // at scale 2.
    ASSERT_EQ(px(x, kSceneClippedText.B + 1.5f), (Rgb{10, 10, 10})) << x;
  }
  // Counts text pixels just above the cut. Without this the loop above would also pass if the text
  // were not drawn at all.
  int lit = 0;
  for (float x = kSceneClippedText.L; x < kSceneClippedText.L + 150; x += 0.5f) {
    lit += px(x, kSceneClippedText.B - 2) == Rgb{10, 10, 10} ? 0 : 1;
  }
  EXPECT_GT(lit, 10);
}

TEST_P(Offscreen, LogoMatchesRsvgConvert) {
  const float s = GetParam();
  const Image image = RenderScene(s);
  // The logo is 316.04 by 64 units, which rounds to 316 by 64 pixels at scale 1 and 632 by 128 at
  // scale 2. The reference is made at the same size, so pixels can be compared one to one.
  const int w = static_cast<int>(std::lround(kSceneLogo.W() * s));
  const int h = static_cast<int>(std::lround(kSceneLogo.H() * s));
  const fs::path reference = SnapshotDir() / ("logo-rsvg-" + std::to_string(static_cast<int>(s)) + "x.png");
  // The reference gets the scene's background colour, (10, 10, 10), so that antialiased edges
  // blend with the same colour in both images.
  const std::string command = "rsvg-convert -b '#0a0a0a' -w " + std::to_string(w) + " -h " + std::to_string(h) +
                              " -o '" + reference.string() + "' '" OSMIVANE_SOURCE_DIR "/resources/osmivane-lockup.svg'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  Image ref;
  ASSERT_TRUE(ReadPng(reference.string(), ref));
  ASSERT_EQ(ref.width, w);
  const int x0 = static_cast<int>(kSceneLogo.L * s), y0 = static_cast<int>(kSceneLogo.T * s);
  long total = 0;
  int far = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb a = At(image, x0 + x, y0 + y), b = At(ref, x, y);
      const int d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      total += d;
      // Counts pixels whose channels differ by more than 96 on average. The mean alone could hide
      // a small part that is badly wrong.
      far += d > 3 * 96 ? 1 : 0;
    }
  }
  const double mean = static_cast<double>(total) / (3.0 * w * h);
  // The mean is per channel, hence the 3.0 above. The second limit allows half a percent of the
  // pixels: 316 * 64 / 200 = 101 at scale 1.
  EXPECT_LT(mean, 4.0);
  EXPECT_LT(far, w * h / 200);
}

// What MeasureText gives is where the drawn text ends, at every scale (the
// attribution lines its link up after the notice with it).
TEST_P(Offscreen, MeasuredWidthIsTheDrawnWidth) {
  const float s = GetParam();
  IGraphics g(nullptr, 880, 562, s);
  mRenderer->Attach(g);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.AttachPanelBackground(kSceneBackground);
  const IText style(11.0f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
  const char* text = "NDI\u00ae is a registered trademark of Vizrt NDI AB";
  const IRECT r{20, 100, 860, 116};
  g.AttachControl(new ITextControl(r, text, style));
  IRECT box = r;
  const float width = g.MeasureText(style, text, box);
  const Image image = mRenderer->Render(g);
  int inkRight = 0;
  for (int y = static_cast<int>(r.T * s); y < static_cast<int>(r.B * s); ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The text is nearly white and the background's red is 10, so red above 60 counts as ink.
      // Storing x + 1 gives the right edge of the last lit pixel, and 0 stays if nothing was
      // drawn.
      if (At(image, x, y).r > 60) inkRight = std::max(inkRight, x + 1);
    }
  }
  // Ink is found in pixels and the width is in layout units, so the ink is divided by the scale
  // first.
  EXPECT_NEAR(static_cast<float>(inkRight) / s, r.L + width, 1.5f);
}

// A control that opens what the window draws over the controls.
struct Opener : IControl {
  explicit Opener(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override { g.FillRect({255, 60, 60, 60}, mRECT); }
};

// Renders the window once from inside the message box's nested loop.
struct RenderingPlatform : GraphicsPlatform {
  OffscreenRenderer* renderer = nullptr;
  IGraphics* g = nullptr;
  Image image;
  // The picture has to be taken here, while the box is open. Returning false then ends the loop,
  // so ShowMessageBox returns without an answer. Both pointers must be set before the box is
  // shown.
  bool PumpEvents() override {
    image = renderer->Render(*g);
    return false;
  }
};

TEST_P(Offscreen, MenuEntryAndBoxAreDrawnInTheWindow) {
  const float s = GetParam();
  IGraphics g(nullptr, 880, 562, s);
  mRenderer->Attach(g);
  BuildTestScene(g);
  auto* opener = static_cast<Opener*>(g.AttachControl(new Opener({600, 330, 760, 354})));
  IPopupMenu menu;
  menu.AddItem("Receive", IPopupMenu::Item::kTitle);
  menu.AddItem("AAC \u00b7 192 kbps", IPopupMenu::Item::kChecked);
  menu.AddItem("PCM (SMPTE 302M)");
  menu.AddSeparator();
  menu.AddItem("Off", IPopupMenu::Item::kDisabled);
  g.CreatePopupMenu(*opener, menu, opener->GetRECT());
  IText entry(13.0f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
  entry.mTextEntryBGColor = {255, 30, 30, 30};
  entry.mTextEntryFGColor = {255, 250, 250, 250};
  g.CreateTextEntry(*opener, entry, {100, 380, 340, 400}, "srt://192.0.2.7:9000 \u2014 caf\u00e9");
  const Image open = mRenderer->Render(g);
  WritePng(open, (SnapshotDir() / ("overlays-" + std::to_string(static_cast<int>(s)) + "x.png")).string());
  const auto px = [&](const Image& image, float x, float y) {
    return At(image, static_cast<int>(x * s), static_cast<int>(y * s));
  };
  // The opener spans x 600 to 760 and ends at y 354, so this point is 46 below it, inside the
  // card.
  EXPECT_EQ(px(open, 750, 400), (Rgb{34, 34, 34}));   // the menu's card, below its opener
  EXPECT_EQ(px(open, 330, 398), (Rgb{30, 30, 30}));   // the entry's background
  RenderingPlatform platform;
  platform.renderer = mRenderer.get();
  platform.g = &g;
  g.SetPlatform(&platform);
  EXPECT_EQ(g.ShowMessageBox("A preset named \u201cEvening show\u201d exists. Replace it?", "Save preset", kMB_YESNO),
            kNoResult);
  WritePng(platform.image, (SnapshotDir() / ("message-box-" + std::to_string(static_cast<int>(s)) + "x.png")).string());
  EXPECT_TRUE(Near(px(platform.image, 5, 5), {4, 4, 4}, 1));  // the editor dims behind the box
  // The platform is declared after g and is destroyed before it, so g must let go of the pointer
  // first.
  g.SetPlatform(nullptr);
}

// GoogleTest allows just letters, digits and underscores in these names, so the scales are spelled
// x1 and x2.
INSTANTIATE_TEST_SUITE_P(Scales, Offscreen, testing::Values(1.0f, 2.0f),
                         [](const auto& info) { return info.param == 1.0f ? "x1" : "x2"; });

}  // namespace
}  // namespace graphics_test
