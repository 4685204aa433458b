// The editor window under Xvfb with real input: typed and pasted text reach
// a text entry, and another program reads what the editor put on the
// clipboard.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/graphics/window/editor_window.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/run_while_pumping.h"
#include "tests/support/xvfb_server.h"

namespace graphics_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A field that opens a text entry on a press and keeps what was committed.
class Field : public IControl {
 public:
  explicit Field(const IRECT& r) : IControl(r) { SetTextEntryLength(64); }
  void OnMouseDown(float, float, const IMouseMod&) override {
    GetUI()->CreateTextEntry(*this, IText(14.0f, {255, 250, 250, 250}), mRECT, "old");
  }
  void OnTextEntryCompletion(const char* str, int) override { committed.push_back(str); }
  void Draw(IGraphics& g) override { g.FillRect({255, 40, 40, 40}, mRECT); }
  std::vector<std::string> committed;
};

class WindowInput : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xdotool >/dev/null && command -v xclip >/dev/null") != 0) {
      GTEST_SKIP() << "xdotool or xclip is not installed";
    }
    mServer = std::make_unique<osmivane::test::XvfbServer>();
    if (!mServer->Ok()) GTEST_SKIP() << mServer->Why();
    setenv("DISPLAY", mServer->Display().c_str(), 1);
    mG.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    mField = static_cast<Field*>(mG.AttachControl(new Field({100, 100, 400, 130})));
    std::string why;
    mWindow = EditorWindow::Open(mG, 0, why);
    ASSERT_NE(mWindow, nullptr) << why;
    mG.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    Pump(200ms);
    mId = std::to_string(mWindow->NativeWindow());
  }
  void TearDown() override {
    mWindow.reset();
    unsetenv("DISPLAY");
  }
  void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      mWindow->OnFrameTimer();
      std::this_thread::sleep_for(5ms);
    }
  }
  // Runs a program while the window keeps answering the X server.
  int RunWhilePumping(const std::vector<std::string>& argv, const fs::path& out = {}) {
    return osmivane::test::RunWhilePumping(argv, [this](std::chrono::milliseconds d) { Pump(d); }, out);
  }
  int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunWhilePumping(argv);
  }
  void ClickField() {
    ASSERT_EQ(Xdotool({"mousemove", "--window", mId, "200", "115", "click", "1"}), 0);
    ASSERT_TRUE(mG.IsTextEntryOpen());
  }

  std::unique_ptr<osmivane::test::XvfbServer> mServer;
  IGraphics mG{nullptr, 880, 562, 1.0f};
  Field* mField = nullptr;
  std::unique_ptr<EditorWindow> mWindow;
  std::string mId;
};

TEST_F(WindowInput, TypedTextReachesTheField) {
  ClickField();
  // Keys of the server's keymap only: xdotool types other characters by
  // remapping a key on the fly, which races with the client under load (the
  // entry's UTF-8 handling has its own tests).
  ASSERT_EQ(Xdotool({"type", "--delay", "30", "Ch 1-2 ok!"}), 0);
  ASSERT_EQ(Xdotool({"key", "BackSpace", "Left", "Left", "Delete", "Return"}), 0);
  EXPECT_EQ(mField->committed, std::vector<std::string>{"Ch 1-2 k"});
}

TEST_F(WindowInput, PastedTextReachesTheField) {
  const fs::path file = fs::temp_directory_path() / ("osmivane-paste-" + std::to_string(::getpid()));
  std::ofstream(file) << "srt://192.0.2.7:9000?streamid=a b";
  // xclip serves the clipboard for two requests: the types, then the text.
  ASSERT_EQ(RunWhilePumping({"xclip", "-selection", "clipboard", "-loops", "2", "-i", file.string()}), 0);
  ClickField();
  ASSERT_EQ(Xdotool({"key", "ctrl+v"}), 0);
  ASSERT_EQ(Xdotool({"key", "Return"}), 0);
  fs::remove(file);
  EXPECT_EQ(mField->committed, std::vector<std::string>{"srt://192.0.2.7:9000?streamid=a b"});
}

TEST_F(WindowInput, OtherProgramsReadWhatTheEditorCopied) {
  ASSERT_TRUE(mG.SetTextInClipboard("Osmivane \u00b7 copied"));
  const fs::path out = fs::temp_directory_path() / ("osmivane-clip-" + std::to_string(::getpid()));
  ASSERT_EQ(RunWhilePumping({"xclip", "-selection", "clipboard", "-o"}, out), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(out);
  EXPECT_EQ(text.str(), "Osmivane \u00b7 copied");
}

}  // namespace
}  // namespace graphics_test
