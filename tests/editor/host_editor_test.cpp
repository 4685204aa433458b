// osmivane-host run --editor under Xvfb, driven by xdotool as a user would:
// the corner grip drags the window edge with the pointer, the view size the
// host prints is the window's, the limits hold and a double click returns
// to the base size.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace osmivane::test {
namespace {

// A control as `snapshot --list-controls` lists it: class, rectangle in
// base units, parameter (-1 for none).
struct ListedControl {
  std::string kind;
  float l = 0, t = 0, r = 0, b = 0;
  int param = -1;
};

std::vector<ListedControl> ListControls(const std::vector<std::string>& state) {
  std::string command = "env -u DISPLAY QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json timeout 60 '"
                        OSMIVANE_HOST_PATH "' snapshot '" OSMIVANE_BUNDLE_PATH "' --list-controls";
  for (const std::string& s : state) command += " '" + s + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
  std::vector<ListedControl> controls;
  char line[512];
  while (pipe && fgets(line, sizeof line, pipe.get())) {
    ListedControl c;
    char kind[128] = "", param[16] = "";
    if (std::sscanf(line, "%127s (%f,%f,%f,%f) tag %*s param %15s", kind, &c.l, &c.t, &c.r, &c.b, param) == 6) {
      c.kind = kind;
      c.param = param[0] == '-' ? -1 : std::atoi(param);
      controls.push_back(c);
    }
  }
  return controls;
}

// Where the editor's picture lies in a window, read from its pixels: the
// box of everything that is not the black of the bands around it.
struct PictureBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  double Scale() const { return (right - left) / 880.0; }
};

std::optional<PictureBox> FindPicture(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  const Window w = static_cast<Window>(std::stoul(window, nullptr, 16));
  XWindowAttributes a{};
  std::optional<PictureBox> box;
  if (XGetWindowAttributes(d, w, &a) && a.width > 0 && a.height > 0) {
    if (XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap)) {
      PictureBox found{a.width, a.height, 0, 0};
      for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
          if ((XGetPixel(image, x, y) & 0xFCFCFC) == 0) continue;
          found.left = std::min(found.left, x);
          found.top = std::min(found.top, y);
          found.right = std::max(found.right, x + 1);
          found.bottom = std::max(found.bottom, y + 1);
        }
      }
      XDestroyImage(image);
      if (found.right > found.left) box = found;
    }
  }
  XCloseDisplay(d);
  return box;
}

// The editor's own window inside the host's (the first child).
std::string EditorChild(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return {};
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::string child;
  if (XQueryTree(d, static_cast<Window>(std::stoul(window, nullptr, 16)), &root, &parent, &children, &count) &&
      count > 0) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(children[0]));
    child = id;
  }
  if (children) XFree(children);
  XCloseDisplay(d);
  return child;
}

// The host's window resized from outside, as a window manager does when the
// user drags the host's frame, to sizes on and off the editor's aspect;
// then the editor's own window resized by the host without a word to the
// view (as hosts that size the embedded window themselves do); after each,
// clicks on five controls where they are drawn: each click edits its own
// control's parameter and nothing else.
class OutsideResize : public HostEditor {
 protected:
  std::vector<std::string> ExtraArgs() const override { return {"--print-edits", "--set", "NDI=off"}; }
  // The edit lines printed since the last call.
  std::vector<std::string> NewEdits() {
    while (mHost->ReadLine(250ms)) {
    }
    std::vector<std::string> edits;
    std::istringstream lines(mHost->Output().substr(mSeen));
    mSeen = mHost->Output().size();
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("edit ", 0) == 0) edits.push_back(line);
    }
    return edits;
  }
  size_t mSeen = 0;
};

TEST_F(OutsideResize, ClicksLandOnTheDrawnControlsAtEverySize) {
  const std::vector<ListedControl> listed = ListControls({"--set", "NDI=off"});
  ASSERT_FALSE(listed.empty());
  const auto find = [&](const std::string& kind, int param) {
    for (const ListedControl& c : listed) {
      if (c.kind == kind && c.param == param) return c;
    }
    ADD_FAILURE() << kind << " on " << param << " is not listed";
    return ListedControl{};
  };
  // Named controls across the window: the NDI and SRT pills, the NDI level
  // knob, the bitrate knob and the bypass pill (last: it shades the body).
  const std::vector<std::pair<std::string, ListedControl>> targets = {
      {"NDI pill", find("PillToggleControl", 1)},     {"SRT pill", find("PillToggleControl", 4)},
      {"level knob", find("RingKnobControl", 2)},     {"bitrate knob", find("RingKnobControl", 7)},
      {"bypass pill", find("PillToggleControl", 0)}};
  std::this_thread::sleep_for(600ms);
  NewEdits();
  struct Size {
    int w, h;
  };
  // Ardour's 1300 x 866 (a band above and below), the 1.25 size, and a wide
  // one (bands left and right).
  for (const Size size : {Size{1300, 866}, Size{1100, 703}, Size{1500, 700}, Size{0, 0}}) {
    if (size.w > 0) {
      X("windowsize " + mWindow + " " + std::to_string(size.w) + " " + std::to_string(size.h));
      ASSERT_TRUE(mHost->WaitForLine("view size " + std::to_string(size.w) + " " + std::to_string(size.h), 5s))
          << mHost->Output();
    } else {
      X("windowsize " + mWindow + " 1400 1000");
      mHost->WaitForLine("view size 1400 1000", 5s);
      const std::string child = EditorChild(mServer->Display(), mWindow);
      ASSERT_FALSE(child.empty());
      X("windowsize " + child + " 1400 960");
    }
    std::this_thread::sleep_for(400ms);
    const std::optional<PictureBox> picture = FindPicture(mServer->Display(), mWindow);
    ASSERT_TRUE(picture.has_value());
    // The picture keeps the editor's aspect and fills the window one way.
    const double s = picture->Scale();
    EXPECT_NEAR((picture->bottom - picture->top) / s, 562.0, 2.0) << size.w << "x" << size.h;
    if (size.w > 0) {
      EXPECT_TRUE(picture->right - picture->left >= size.w - 2 || picture->bottom - picture->top >= size.h - 2);
    }
    NewEdits();
    for (const auto& [name, c] : targets) {
      // Where the picture is now: the last click's redraw may have moved it.
      const std::optional<PictureBox> now = FindPicture(mServer->Display(), mWindow);
      ASSERT_TRUE(now.has_value());
      const int x = now->left + static_cast<int>(std::lround(0.5 * (c.l + c.r) * now->Scale()));
      const int y = now->top + static_cast<int>(std::lround(0.5 * (c.t + c.b) * now->Scale()));
      X("mousemove --window " + mWindow + " " + std::to_string(x) + " " + std::to_string(y));
      std::this_thread::sleep_for(120ms);
      X("click 1");
      std::this_thread::sleep_for(150ms);
      const std::vector<std::string> edits = NewEdits();
      const std::string param = std::to_string(c.param);
      ASSERT_FALSE(edits.empty()) << name << " at " << size.w << "x" << size.h << " (" << x << "," << y << ")";
      for (const std::string& e : edits) {
        std::istringstream words(e);
        std::string edit, what, index;
        words >> edit >> what >> index;
        EXPECT_EQ(index, param) << name << " at " << size.w << "x" << size.h << ": " << e;
      }
    }
    X("mousemove --window " + mWindow + " 2 2");
  }
}

}  // namespace
}  // namespace osmivane::test
