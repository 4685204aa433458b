// osmivane-host run --editor under Xvfb, driven by xdotool as a user would:
// the corner grip drags the window edge with the pointer, the view size the
// host prints is the window's, the limits hold and a double click returns
// to the base size.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/graphics/gl/offscreen_renderer.h"
#include "tests/ndi/child_process.h"
#include "tests/support/xvfb_server.h"

namespace osmivane::test {
namespace {

using namespace std::chrono_literals;
using ndi::test::ChildProcess;

// Runs a command with DISPLAY set; its first output line.
std::string Shell(const std::string& display, const std::string& command) {
  const std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(full.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::string out;
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

class HostEditor : public ::testing::Test {
 protected:
  // What the host is run with besides the editor.
  virtual std::vector<std::string> ExtraArgs() const { return {}; }
  void SetUp() override {
    if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    mServer = std::make_unique<XvfbServer>();
    if (!mServer->Ok()) GTEST_SKIP() << mServer->Why();
    mDir = std::filesystem::temp_directory_path() / ("osmivane-editor-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
    std::vector<std::string> args{OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--editor", "--realtime",
                                  "--seconds", "100"};
    for (const std::string& a : ExtraArgs()) args.push_back(a);
    mHost = std::make_unique<ChildProcess>(
        args,
        // Mesa's GLX driver, unloaded when the editor's display closes, leaves
        // its one-time allocations unreachable: not this program's leak.
        ndi::test::Env{{"DISPLAY", mServer->Display()},
                       {"ASAN_OPTIONS", "detect_leaks=0"},
                       {"QUORVELLAN_LICENCE_DIR", (mDir / "licences").string()},
                       {"QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json"}});
    for (int i = 0; i < 50 && mWindow.empty(); ++i) {
      auto line = mHost->ReadLine(200ms);
      if (line && line->rfind("editor window ", 0) == 0) {
        std::istringstream words(line->substr(14));
        words >> mWindow >> mWidth >> mHeight;
      }
    }
    ASSERT_FALSE(mWindow.empty()) << mHost->Output();
  }
  void TearDown() override {
    if (mHost) {
      mHost->Signal(SIGTERM);
      EXPECT_EQ(mHost->Wait(20s), 0) << mHost->Output();
      EXPECT_NE(mHost->Output().find("torn down"), std::string::npos);
    }
    mHost.reset();
    mServer.reset();
    if (!mDir.empty()) std::filesystem::remove_all(mDir);
  }

  std::string X(const std::string& args) { return Shell(mServer->Display(), "xdotool " + args); }
  // The window's size as xdotool reads it, once two reads 50 ms apart agree
  // (the host resizes on its own loop).
  std::pair<int, int> Geometry() {
    std::pair<int, int> last{-1, -1};
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(50ms);
      const std::string out = X("getwindowgeometry " + mWindow);
      const size_t at = out.find("Geometry: ");
      std::pair<int, int> now{0, 0};
      if (at != std::string::npos) std::sscanf(out.c_str() + at, "Geometry: %dx%d", &now.first, &now.second);
      if (now == last) return now;
      last = now;
    }
    return last;
  }
  // The last "view size" line printed so far.
  std::pair<int, int> LastViewSize() {
    while (mHost->ReadLine(300ms)) {
    }
    const std::string& out = mHost->Output();
    const size_t at = out.rfind("view size ");
    int w = 0, h = 0;
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "view size %d %d", &w, &h);
    return {w, h};
  }
  // Presses on the grip of a window currently w wide at scale w / 880.
  void PressGrip() {
    const double s = Geometry().first / 880.0;
    X("mousemove --window " + mWindow + " " + std::to_string(static_cast<int>(872 * s)) + " " +
      std::to_string(static_cast<int>(554 * s)));
    X("mousedown 1");
  }
  void MoveBy(int dx, int dy) {
    X("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
    std::this_thread::sleep_for(60ms);
  }
  // The window's width once it reaches `expected` (within a pixel), or after
  // two seconds whatever it is: a slow build (a sanitizer) resizes late, not
  // differently.
  int SettledWidth(int expected) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    int width = Geometry().first;
    while (std::abs(width - expected) > 1 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      width = Geometry().first;
    }
    return width;
  }

  std::unique_ptr<XvfbServer> mServer;
  std::unique_ptr<ChildProcess> mHost;
  std::filesystem::path mDir;
  std::string mWindow;
  int mWidth = 0;
  int mHeight = 0;
};

TEST_F(HostEditor, OpensAtTheBaseSize) {
  EXPECT_EQ(mWidth, 880);
  EXPECT_EQ(mHeight, 562);
  EXPECT_EQ(Geometry(), (std::pair<int, int>{880, 562}));
}

TEST_F(HostEditor, GripDragMovesTheEdgeWithThePointerAtScalesOneAndTwo) {
  PressGrip();
  for (int step = 1; step <= 8; ++step) {
    MoveBy(25, 10);
    EXPECT_NEAR(SettledWidth(880 + 25 * step), 880 + 25 * step, 1) << step;
  }
  EXPECT_EQ(LastViewSize(), Geometry());
  MoveBy(2000, 2000);  // to the largest size, scale 2
  SettledWidth(1760);
  EXPECT_EQ(Geometry(), (std::pair<int, int>{1760, 1124}));
  X("mouseup 1");
  EXPECT_EQ(LastViewSize(), (std::pair<int, int>{1760, 1124}));
  PressGrip();
  for (int step = 1; step <= 6; ++step) {
    MoveBy(-30, -40);  // the larger of the two movements drives the size
    EXPECT_NEAR(SettledWidth(1760 - 30 * step), 1760 - 30 * step, 1) << step;
  }
  X("mouseup 1");
  EXPECT_EQ(LastViewSize(), Geometry());
}

TEST_F(HostEditor, LimitsHoldAndDoubleClickReturnsToTheBaseSize) {
  PressGrip();
  MoveBy(-3000, -3000);
  X("mouseup 1");
  SettledWidth(660);
  EXPECT_EQ(Geometry(), (std::pair<int, int>{660, 422}));
  EXPECT_EQ(LastViewSize(), (std::pair<int, int>{660, 422}));
  const double s = 660.0 / 880.0;
  X("mousemove --window " + mWindow + " " + std::to_string(static_cast<int>(872 * s)) + " " +
    std::to_string(static_cast<int>(554 * s)));
  X("click --repeat 2 --delay 80 1");
  SettledWidth(880);
  EXPECT_EQ(Geometry(), (std::pair<int, int>{880, 562}));
  EXPECT_EQ(LastViewSize(), (std::pair<int, int>{880, 562}));
}

}  // namespace
}  // namespace osmivane::test

namespace osmivane::test {
namespace {

struct PngSize {
  int width = 0;
  int height = 0;
};

PngSize ReadPngSize(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  PngSize size;
  if (!f) return size;
  unsigned char header[24] = {};
  if (std::fread(header, 1, sizeof header, f) == sizeof header) {
    size.width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
    size.height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
  }
  std::fclose(f);
  return size;
}

// The editor driven as a user does: clicks and typing reach the host as
// edits, and what the window shows is what the offscreen snapshot of the
// same state shows. Captures at 5 s of the run's timeline: the actions
// before it are done within the first 3 s.
class EditorActions : public HostEditor {
 protected:
  std::vector<std::string> ExtraArgs() const override {
    return {"--print-edits", "--set", "NDI=off", "--capture-at", "5:" + Capture().string(), "--save-state",
            (Dir() / "state.bin").string()};
  }
  std::filesystem::path Dir() const {
    return std::filesystem::temp_directory_path() / ("osmivane-editor-" + std::to_string(::getpid()));
  }
  std::filesystem::path Capture() const { return Dir() / "capture.png"; }
  void SetUp() override {
    HostEditor::SetUp();
    if (mWindow.empty()) return;
    // The window maps and draws its first frame before it takes clicks.
    std::this_thread::sleep_for(600ms);
    X("mousemove --window " + mWindow + " 440 20");
    std::this_thread::sleep_for(200ms);
  }
  void ClickAt(int x, int y) {
    X("mousemove --window " + mWindow + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(150ms);
    X("click 1");
    std::this_thread::sleep_for(150ms);
  }
  // Waits for the capture, then moves the pointer off every control first.
  bool WaitForCapture() {
    for (int i = 0; i < 60; ++i) {
      mHost->ReadLine(200ms);
      if (mHost->Output().find("captured ") != std::string::npos) return true;
    }
    return false;
  }
  bool Printed(const std::string& line) { return mHost->Output().find(line + "\n") != std::string::npos; }
  // Share of pixels off by more than 24 between the capture and the
  // offscreen snapshot of the same state.
  double DifferenceFromSnapshot(const std::vector<std::string>& state) {
    const auto png = Dir() / "snapshot.png";
    std::string command = "env -u DISPLAY QUORVELLAN_LICENCE_DIR='" + (Dir() / "licences").string() +
                          "' QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json timeout 60 '" OSMIVANE_HOST_PATH
                          "' snapshot '" OSMIVANE_BUNDLE_PATH "' --output '" + png.string() + "' --scale 1";
    for (const std::string& s : state) command += " '" + s + "'";
    command += " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return 1.0;
    iplug::Image a, b;
    if (!iplug::ReadPng(png.string(), a) || !iplug::ReadPng(Capture().string(), b)) return 1.0;
    if (a.width != b.width || a.height != b.height) return 1.0;
    size_t off = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
      for (size_t c = 0; c < 3; ++c) {
        if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 24) {
          ++off;
          break;
        }
      }
    }
    return static_cast<double>(off) / (static_cast<double>(a.rgba.size()) / 4.0);
  }
};

TEST_F(EditorActions, ClickOnActiveBypassesAndShadesTheEditor) {
  ClickAt(799, 62);
  X("mousemove --window " + mWindow + " 440 20");
  ASSERT_TRUE(WaitForCapture()) << mHost->Output();
  EXPECT_TRUE(Printed("edit begin 0")) << mHost->Output();
  EXPECT_TRUE(Printed("edit perform 0 1")) << mHost->Output();
  EXPECT_TRUE(Printed("edit end 0")) << mHost->Output();
  EXPECT_LT(DifferenceFromSnapshot({"--set", "NDI=off", "--set", "Bypass=on"}), 0.01);
}

TEST_F(EditorActions, PastedAddressInTheSendHostSetsPortLatencyAndHost) {
  ClickAt(500, 299);
  X("type --delay 5 'srt://127.0.0.1:9001?latency=500'");
  X("key Return");
  X("mousemove --window " + mWindow + " 440 20");
  ASSERT_TRUE(WaitForCapture()) << mHost->Output();
  EXPECT_NE(mHost->Output().find("edit perform 8 "), std::string::npos) << mHost->Output();
  EXPECT_NE(mHost->Output().find("edit perform 9 "), std::string::npos) << mHost->Output();
  mHost->Signal(SIGTERM);
  EXPECT_EQ(mHost->Wait(20s), 0) << mHost->Output();
  const std::string state = ReadWhole(Dir() / "state.bin");
  EXPECT_NE(state.find("127.0.0.1"), std::string::npos);
  mHost.reset();
}

TEST_F(EditorActions, ClickOnReceiveShowsTheReceiveTree) {
  ClickAt(692, 62);
  X("mousemove --window " + mWindow + " 440 20");
  ASSERT_TRUE(WaitForCapture()) << mHost->Output();
  EXPECT_TRUE(Printed("edit perform 12 1")) << mHost->Output();
  EXPECT_LT(DifferenceFromSnapshot({"--set", "NDI=off", "--set", "Mode=Receive"}), 0.01);
}

TEST(HostSnapshot, WritesTheScaledEditorWithoutADisplay) {
  const auto dir = std::filesystem::temp_directory_path() / ("osmivane-snapshot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto png = dir / "editor.png";
  const std::string command = "env -u DISPLAY QUORVELLAN_LICENCE_DIR='" + (dir / "licences").string() +
                              "' QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json timeout 60 '" OSMIVANE_HOST_PATH
                              "' snapshot '" OSMIVANE_BUNDLE_PATH "' --output '" + png.string() +
                              "' --scale 2 --track-name Vocals > '" + (dir / "out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const PngSize size = ReadPngSize(png);
  EXPECT_EQ(size.width, 1760);
  EXPECT_EQ(size.height, 1124);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace osmivane::test
