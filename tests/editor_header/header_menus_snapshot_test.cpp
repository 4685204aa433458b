// The open settings menu and a menu of 40 presets (taller than the window,
// so it scrolls to the checked one) over the editor with its preset bar,
// drawn offscreen at scales 0.75 and 2 and probed: the menu is drawn inside
// the window in its own colour, over the bar.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "editor/controls/preset_bar_control.h"
#include "editor/controls/settings_menu_control.h"
#include "editor/preset_bar_bindings.h"
#include "platform/graphics/editor_session.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"
#include "tests/presets/preset_home.h"

namespace editor_header_test {
namespace {

namespace fs = std::filesystem;
using namespace iplug;
using quorvellan::controls::PresetBarControl;

enum class Shown { kSettings, kPresets };

struct SnapshotCase {
  Shown shown;
  float scale;
  const char* file;
};

class HeaderMenus : public testing::TestWithParam<SnapshotCase> {
 protected:
  void SetUp() override {
    std::string why;
    mRenderer = OffscreenRenderer::Create(why);
    if (!mRenderer) GTEST_SKIP() << "no offscreen GL: " << why;
    mPlugin.GetParam(osmivane::kNdi)->Set(0.0);
    mSession = std::make_unique<EditorSession>(mPlugin, &mPlatform, [this](IGraphics& g) { mRenderer->Attach(g); });
    mPlatform.SetGraphics(g());
    mPlugin.ResizeEditorToScale(GetParam().scale);
  }
  IGraphics* g() const { return mSession->Graphics(); }
  // The pixel at a point in base units.
  std::array<int, 3> At(const Image& image, float x, float y) const {
    const float s = g()->GetTotalScale();
    const size_t i = (static_cast<size_t>(y * s) * static_cast<size_t>(image.width) + static_cast<size_t>(x * s)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
  }

  osmivane::test::PresetHome mHome;
  osmivane::Osmivane mPlugin{InstanceInfo{}};
  HeadlessPlatform mPlatform;
  std::unique_ptr<OffscreenRenderer> mRenderer;
  std::unique_ptr<EditorSession> mSession;
};

TEST_P(HeaderMenus, DrawTheOpenMenuInsideTheWindow) {
  const SnapshotCase c = GetParam();
  osmivane::SettingsMenuCallbacks callbacks;
  callbacks.getScale = [this] { return mPlugin.EditorScale(); };
  callbacks.getAccent = [this] { return mPlugin.AccentIndex(); };
  callbacks.addUpdateItems = [](IPopupMenu& m) {
    m.AddItem("Check for updates", IPopupMenu::Item::kChecked);
    m.AddSeparator();
  };
  auto* settings = new osmivane::SettingsMenuControl(callbacks, osmivane::kVersionText);
  g()->AttachControl(settings);
  if (c.shown == Shown::kPresets) {
    for (int i = 1; i <= 40; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Show %02d", i);
      mPlugin.SavePreset(name, false);
    }
  }
  auto* bar = new PresetBarControl({0, 0, 880, 32}, PresetBarControl::Style{}, osmivane::PresetBarBindings(mPlugin),
                                   [settings](const IRECT& r) { settings->OpenMenu(r); });
  g()->AttachControl(bar);
  const IRECT part = bar->PartRects()[c.shown == Shown::kSettings ? PresetBarControl::kPartSettings - 1
                                                                   : PresetBarControl::kPartMenu - 1];
  const float s = g()->GetTotalScale();
  g()->OnMouseMove(part.MW() * s, part.MH() * s, {});
  g()->OnMouseDown(part.MW() * s, part.MH() * s, {});
  g()->OnMouseUp(part.MW() * s, part.MH() * s, {});
  ASSERT_TRUE(g()->IsPopupMenuOpen());
  const Image image = mRenderer->Render(*g());
  const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
  fs::create_directories(dir);
  ASSERT_TRUE(WritePng(image, (dir / c.file).string()));
  EXPECT_EQ(image.width, g()->WindowWidth());

  // The menu's own grey where it lies: at the right end below the button, or
  // down the whole height from the name box.
  const auto probe = c.shown == Shown::kSettings ? At(image, 876, 30) : At(image, part.L + 8, 300);
  EXPECT_EQ(probe, (std::array<int, 3>{34, 34, 34}));
  if (c.shown == Shown::kPresets) {
    EXPECT_EQ(At(image, part.L + 8, 2), (std::array<int, 3>{34, 34, 34}));  // over the bar
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, HeaderMenus,
    testing::Values(SnapshotCase{Shown::kSettings, 0.75f, "settings-menu-0.75x.png"},
                    SnapshotCase{Shown::kSettings, 2.0f, "settings-menu-2x.png"},
                    SnapshotCase{Shown::kPresets, 0.75f, "preset-menu-40-0.75x.png"},
                    SnapshotCase{Shown::kPresets, 2.0f, "preset-menu-40-2x.png"}));

}  // namespace
}  // namespace editor_header_test
