// The editor view of the real module: what it offers a host, and the
// offscreen snapshot through its private interface (no X server needed).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/support/module_instance.h"

namespace osmivane::test {
namespace {

namespace fs = std::filesystem;

// Drives the editor view through the module's plug-in interface, as a host would. View asks the
// edit controller of a ModuleInstance for a view and releases it in its destructor; each test
// declares the instance first, so the view goes before the module it came from. One test checks
// platform types and size limits, the parameterized one renders a PNG at several scales and reads
// its size back.
struct View {
  v3_plugin_view** view = nullptr;
  explicit View(ModuleInstance& p) {
    v3_edit_controller** c = p->Controller();
    view = v3_cpp_obj(c)->create_view(c, "editor");
  }
  ~View() { vst3abi::Release(view); }
  // Stays null if the query hands out nothing. What it returns is a reference of its own, which
  // the caller releases.
  v3_osmivane_snapshot_cpp** Snapshot() {
    void* out = nullptr;
    vst3abi::QueryInterface(view, v3_osmivane_snapshot_iid, &out);
    return static_cast<v3_osmivane_snapshot_cpp**>(out);
  }
};

class EditorView : public ::testing::Test {};

TEST_F(EditorView, OffersX11EmbeddingOnly) {
  ModuleInstance p;
  ASSERT_TRUE(p.Ok());
  v3_edit_controller** c = p->Controller();
  EXPECT_EQ(v3_cpp_obj(c)->create_view(c, "other"), nullptr);
  View v(p);
  ASSERT_NE(v.view, nullptr);
  EXPECT_EQ(v3_cpp_obj(v.view)->is_platform_type_supported(v.view, "X11EmbedWindowID"), V3_TRUE);
  EXPECT_EQ(v3_cpp_obj(v.view)->is_platform_type_supported(v.view, "HWND"), V3_FALSE);
  EXPECT_NE(v3_cpp_obj(v.view)->attached(v.view, nullptr, "HWND"), V3_OK);
  v3_view_rect rect{};
  EXPECT_EQ(v3_cpp_obj(v.view)->get_size(v.view, &rect), V3_OK);
  EXPECT_EQ(rect.right, 880);
  EXPECT_EQ(rect.bottom, 562);
  // The rectangle is corrected in place and the call still succeeds: 5000 x 5000 comes back as
  // 1760 x 1124, twice the base 880 x 562.
  v3_view_rect big{0, 0, 5000, 5000};
  EXPECT_EQ(v3_cpp_obj(v.view)->check_size_constraint(v.view, &big), V3_OK);
  EXPECT_EQ(big.right, 1760);
  EXPECT_EQ(big.bottom, 1124);
}

struct SnapshotCase {
  double scale;
  int width;
  int height;
};

class Snapshot : public EditorView, public ::testing::WithParamInterface<SnapshotCase> {};

TEST_P(Snapshot, WritesThePngAtTheScaledSizeWithoutX) {
  const char* display = std::getenv("DISPLAY");
  // Copied because the text getenv points to need not survive unsetenv.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  ModuleInstance p;
  View v(p);
  auto** snapshot = v.Snapshot();
  ASSERT_NE(snapshot, nullptr);
  const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
  fs::create_directories(dir);
  const fs::path file = dir / ("editor-" + std::to_string(GetParam().width) + ".png");
  char error[256] = "";
  const v3_result result = (*snapshot)->snapshot.render_png(snapshot, GetParam().scale, file.c_str(), error, sizeof error);
  vst3abi::Release(snapshot);
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  // An error that starts with this text means the machine cannot render offscreen, which skips the
  // test; other errors fail it.
  if (result != V3_OK && std::string(error).rfind("no offscreen rendering", 0) == 0) GTEST_SKIP() << error;
  ASSERT_EQ(result, V3_OK) << error;
  iplug::Image image;
  ASSERT_TRUE(iplug::ReadPng(file.string(), image));
  EXPECT_EQ(image.width, GetParam().width);
  EXPECT_EQ(image.height, GetParam().height);
}

// The last case asks for 0.5 but expects 0.75, the smallest scale: 880 * 0.75 = 660, and 562 *
// 0.75 = 421.5, rounded up to 422.
INSTANTIATE_TEST_SUITE_P(Scales, Snapshot,
                         ::testing::Values(SnapshotCase{1.0, 880, 562}, SnapshotCase{2.0, 1760, 1124},
                                           SnapshotCase{0.5, 660, 422}));

}  // namespace
}  // namespace osmivane::test
