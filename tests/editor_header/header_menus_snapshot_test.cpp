// The open settings menu and a menu of 40 presets (taller than the window,
// so it scrolls to the checked one) over the editor with its preset bar,
// drawn offscreen at scales 0.75 and 2 and probed: the menu is drawn inside
// the window in its own colour, over the bar. A menu of one preset at 0.75,
// 1 and 2 fits, so it shows its entry whole and no scroll arrow.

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

enum class Shown { kSettings, kPresets, kOnePreset };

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
  if (c.shown != Shown::kSettings) {
    for (int i = 1; i <= (c.shown == Shown::kPresets ? 40 : 1); ++i) {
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
  g()->StartRecording();
  const Image image = mRenderer->Render(*g());
  const std::vector<DrawCall> calls = g()->TakeRecording();
  const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
  fs::create_directories(dir);
  ASSERT_TRUE(WritePng(image, (dir / c.file).string()));
  EXPECT_EQ(image.width, g()->WindowWidth());

  // The menu's own grey where it lies: at the right end below the button, or
  // down the whole height from the name box.
  if (c.shown != Shown::kOnePreset) {
    const auto probe = c.shown == Shown::kSettings ? At(image, 876, 30) : At(image, part.L + 8, 300);
    EXPECT_EQ(probe, (std::array<int, 3>{34, 34, 34}));
  }
  if (c.shown == Shown::kPresets) {
    EXPECT_EQ(At(image, part.L + 8, 2), (std::array<int, 3>{34, 34, 34}));  // over the bar
  }
  if (c.shown == Shown::kOnePreset) {
    // The menu's box, then its one entry and nothing drawn over it: no
    // scroll arrow, no band.
    size_t first = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].op == "FillRoundRect" && calls[i].color == IColor{255, 34, 34, 34}) first = i;
    }
    ASSERT_LT(first, calls.size());
    const IRECT box = calls[first].rect;
    EXPECT_NEAR(box.H(), 30.0f, 1.0f / s);
    int entries = 0;
    for (size_t i = first + 1; i < calls.size(); ++i) {
      const DrawCall& call = calls[i];
      EXPECT_NE(call.op, "FillTriangle") << "a scroll arrow in a menu that fits";
      if (call.op == "DrawText") {
        EXPECT_EQ(call.text, "Show 01");
        ++entries;
      }
    }
    EXPECT_EQ(entries, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, HeaderMenus,
    testing::Values(SnapshotCase{Shown::kSettings, 0.75f, "settings-menu-0.75x.png"},
                    SnapshotCase{Shown::kSettings, 2.0f, "settings-menu-2x.png"},
                    SnapshotCase{Shown::kPresets, 0.75f, "preset-menu-40-0.75x.png"},
                    SnapshotCase{Shown::kPresets, 2.0f, "preset-menu-40-2x.png"},
                    SnapshotCase{Shown::kOnePreset, 0.75f, "preset-menu-1-0.75x.png"},
                    SnapshotCase{Shown::kOnePreset, 1.0f, "preset-menu-1-1x.png"},
                    SnapshotCase{Shown::kOnePreset, 2.0f, "preset-menu-1-2x.png"}));

}  // namespace
}  // namespace editor_header_test
