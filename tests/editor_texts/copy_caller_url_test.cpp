// The listen row's Copy button under Xvfb: a real click copies the caller's
// srt:// address of a listening plug-in object to the X clipboard, xclip
// reads it back whole, and srt-live-transmit, given that address with its
// host set to 127.0.0.1, calls the object with its stream id and passphrase
// and is let in.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "editor/controls/copy_button_control.h"
#include "editor/stream_panel_texts.h"
#include "platform/graphics/window/editor_window.h"
#include "plugin/osmivane.h"
#include "tests/srt_receiver/srt_peer.h"
#include "tests/support/run_while_pumping.h"
#include "tests/support/xvfb_server.h"

namespace osmivane::editor_texts_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The slash matters: a later check looks for "streamid=live/copied" as plain text in the address,
// so this id and that literal must change together.
constexpr const char* kStreamId = "live/copied";
// SRT accepts passphrases of 10 to 79 characters and this one has 17. Its space means the address
// only works if it is escaped on the way out and decoded again by the caller.
constexpr const char* kPassphrase = "copied passphrase";

TEST(CopyCallerUrl, ClipboardHoldsAnAddressThatSrtLiveTransmitCalls) {
  if (std::system("command -v xdotool >/dev/null && command -v xclip >/dev/null && command -v srt-live-transmit "
                  ">/dev/null && command -v ffmpeg >/dev/null") != 0) {
    GTEST_SKIP() << "xdotool, xclip, srt-live-transmit or ffmpeg is not installed";
  }
  osmivane::test::XvfbServer server;
  if (!server.Ok()) GTEST_SKIP() << server.Why();
  // Set before the window opens, because both the window and the child processes xdotool and xclip
  // find the virtual screen through this variable.
  setenv("DISPLAY", server.Display().c_str(), 1);

  Osmivane plugin{iplug::InstanceInfo{}};
  const int port = osmivane::test::FreeUdpPort();
  plugin.GetParam(kMode)->Set(1);
  plugin.GetParam(kReceiveFrom)->Set(1);
  plugin.GetParam(kReceiveSrtMode)->Set(1);
  plugin.GetParam(kReceiveSrtPort)->Set(port);
  // The settings are read, changed and written back whole, so the other receive texts keep their
  // values.
  ReceiveSettings texts = plugin.GetReceiveSettings();
  texts.srtStreamId = kStreamId;
  texts.srtPassphrase = kPassphrase;
  plugin.SetReceiveSettings(texts);
  // A callable rather than a stored pair: the stream id and passphrase are read from the plug-in
  // when the address is built. It is declared before the graphics object, so it outlives the
  // button that refers to it.
  const ListenCredentials credentials = [&] {
    const ReceiveSettings s = plugin.GetReceiveSettings();
    return std::pair<std::string, std::string>{s.srtStreamId, s.srtPassphrase};
  };
  const std::string expected = CallerUrlText(plugin, kReceiveSrtPort, credentials);
  if (expected.empty()) GTEST_SKIP() << "this computer has no network address to copy";

  iplug::IGraphics g(&plugin, 880, 562, 1.0f);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  // At scale 1 the centre of this rectangle is x = (566 + 612) / 2 = 589 and y = (198 + 218) / 2 =
  // 208, which is where xdotool clicks below. Move the button and the click must move too.
  g.AttachControl(new stream_panel::CopyButtonControl({566, 198, 612, 218}, iplug::IText(11.0f, {255, 250, 250, 250}),
                                                      [&] { return CallerUrlText(plugin, kReceiveSrtPort, credentials); }));
  std::string why;
  auto window = iplug::EditorWindow::Open(g, 0, why);
  ASSERT_NE(window, nullptr) << why;
  // No host runs an event loop here, so this stands in for one: for the given time it drives the
  // window's frame timer and the plug-in's idle work about every 5 ms.
  const auto pump = [&](std::chrono::milliseconds d) {
    const auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
      window->OnFrameTimer();
      plugin.OnIdle();
      std::this_thread::sleep_for(5ms);
    }
  };
  pump(200ms);
  const std::string id = std::to_string(window->NativeWindow());
  ASSERT_EQ(osmivane::test::RunWhilePumping({"xdotool", "mousemove", "--window", id, "589", "208", "click", "1"}, pump), 0);

  const fs::path out = fs::temp_directory_path() / ("osmivane-caller-url-" + std::to_string(port));
  // In X11 the clipboard's owner hands over the text when asked, so the window has to be pumped
  // while xclip waits for its answer.
  ASSERT_EQ(osmivane::test::RunWhilePumping({"xclip", "-selection", "clipboard", "-o"}, pump, out), 0);
  std::stringstream copied;
  copied << std::ifstream(out).rdbuf();
  fs::remove(out);
  ASSERT_EQ(copied.str(), expected);

  // The same address with the loopback host: srt-live-transmit calls it.
  const std::string address = copied.str();
  const size_t hostStart = std::string("srt://").size();
  const std::string loopback = "srt://127.0.0.1" + address.substr(address.find(':', hostStart));
  EXPECT_NE(loopback.find("streamid=live/copied"), std::string::npos) << loopback;
  bool connected = false;
  std::string peer;
  // The connection ends before the command returns, so the state is sampled after each pump and
  // kept once seen.
  const auto pumpAndWatch = [&](std::chrono::milliseconds d) {
    pump(d);
    const srt::SrtReceiverStatus s = plugin.SrtReceiveTransport().Status();
    if (s == srt::kSrtRecvConnected || s == srt::kSrtRecvReceiving) {
      connected = true;
      peer = plugin.SrtReceiveTransport().Peer();
    }
  };
  // The two timeouts bound the pipeline, and its exit code is not checked because timeout reports
  // a stopped command as a failure. The single quotes keep the shell from splitting the address at
  // its ampersands.
  const std::string send = "timeout 4 ffmpeg -nostdin -loglevel error -re -f lavfi -i 'sine=f=440:r=48000' -ac 2 "
                           "-c:a aac -f mpegts - 2>/dev/null | timeout 3 srt-live-transmit -q file://con '" + loopback + "'";
  osmivane::test::RunWhilePumping({"sh", "-c", send}, pumpAndWatch);
  EXPECT_TRUE(connected) << "srt-live-transmit was not let in with " << loopback;
  EXPECT_EQ(peer.rfind("127.0.0.1:", 0), 0u) << peer;
  // The window goes first, while the display variable, the graphics object and the X server it
  // uses are still there.
  window.reset();
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace osmivane::editor_texts_test
