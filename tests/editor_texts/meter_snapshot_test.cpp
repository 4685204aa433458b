// A received SMPTE 302M tone at half scale on the meter: ffmpeg calls a
// listening plug-in object on 127.0.0.1, blocks are processed at the host's
// pace, and a feed meter fed by the plug-in's receive peaks is drawn
// offscreen (build/snapshots/received-meter-1x.png): the readout says
// "−6.0" and the bar ends where −6.02 dB sits. The status line and FORMAT
// of the same moment are checked too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "editor/controls/feed_meter_control.h"
#include "editor/controls/state_line_control.h"
#include "editor/state_lines.h"
#include "editor/stream_panel_texts.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "plugin/osmivane.h"
#include "tests/srt_receiver/srt_peer.h"

namespace osmivane::editor_texts_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using iplug::IRECT;

constexpr IRECT kMeterArea{341, 384, 364, 474};

TEST(ReceivedMeter, HalfScale302MToneReadsMinusSix) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  std::string why;
  auto renderer = iplug::OffscreenRenderer::Create(why);
  if (!renderer) GTEST_SKIP() << "no offscreen GL: " << why;

  constexpr int kBlock = 480;
  Osmivane plugin{iplug::InstanceInfo{}};
  plugin.SetSampleRate(48000);
  plugin.SetChannelConnections(2, 2);
  const int port = osmivane::test::FreeUdpPort();
  plugin.GetParam(kMode)->Set(1);
  plugin.GetParam(kReceiveFrom)->Set(1);
  plugin.GetParam(kReceiveSrtMode)->Set(1);
  plugin.GetParam(kReceiveSrtPort)->Set(port);

  const fs::path log = fs::temp_directory_path() / ("osmivane-meter-ffmpeg-" + std::to_string(port) + ".log");
  const std::string ffmpeg = "timeout 12 ffmpeg -nostdin -loglevel error -re -f lavfi -i "
                             "'aevalsrc=0.5*sin(2*PI*997*t)|0.5*sin(2*PI*997*t):s=48000:d=10' -c:a s302m -strict -2 -f mpegts "
                             "'srt://127.0.0.1:" + std::to_string(port) + "?mode=caller&latency=120000' >" +
                             log.string() + " 2>&1 & echo $! >" + log.string() + ".pid";
  // However the test ends: ffmpeg (under its timeout) stopped by the process
  // id it was started with, its files removed.
  struct StopFfmpeg {
    std::string log;
    ~StopFfmpeg() {
      std::system(("kill $(cat " + log + ".pid 2>/dev/null) 2>/dev/null; rm -f " + log + " " + log + ".pid").c_str());
    }
  } stopFfmpeg{log.string()};
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out(2, std::vector<double>(kBlock));
  std::vector<double*> inPtrs{in[0].data(), in[1].data()}, outPtrs{out[0].data(), out[1].data()};
  const auto process = [&] { plugin.ProcessBlock(inPtrs.data(), outPtrs.data(), kBlock); };

  plugin.OnIdle();  // the receiver starts listening
  ASSERT_EQ(std::system(ffmpeg.c_str()), 0);
  // The host's pace: one block every 10 ms, the idle work every other one,
  // until two seconds have played.
  auto next = std::chrono::steady_clock::now();
  int playedBlocks = 0;
  for (int b = 0; b < 1000 && playedBlocks < 200; ++b) {
    process();
    if (b % 2 == 0) plugin.OnIdle();
    if (plugin.Playout().receiving.load()) ++playedBlocks;
    next += 10ms;
    std::this_thread::sleep_until(next);
  }
  ASSERT_EQ(playedBlocks, 200) << "never played: " << ReceiveStateLine(plugin).title;
  EXPECT_EQ(ReceiveStateLine(plugin).title, "Receiving from 127.0.0.1");
  EXPECT_EQ(ReceiveFormatText(plugin).rfind("48 kHz \xC2\xB7 stereo \xC2\xB7 PCM", 0), 0u) << ReceiveFormatText(plugin);

  iplug::IGraphics g(&plugin, 880, 562, 1.0f);
  renderer->Attach(g);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.AttachPanelBackground({255, 20, 20, 20});
  const iplug::IText scale(10.0f, {107, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Far);
  const iplug::IText readout(12.0f, {255, 250, 250, 250});
  const iplug::IText title(12.5f, {255, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Near);
  const iplug::IText detail(12.5f, {107, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Near);
  g.AttachControl(new stream_panel::FeedMeterControl({280, 376, 372, 502}, kMeterArea, {255, 64, 156, 255}, scale,
                                                     readout, [&] {
                                                       return stream_panel::FeedMeterControl::Peaks{
                                                           plugin.TakeReceivePeaks(), 2};
                                                     }));
  g.AttachControl(new stream_panel::StateLineControl({28, 340, 400, 356}, title, detail, {255, 64, 156, 255},
                                                     [&] { return ReceiveStateLine(plugin); }));
  (void)plugin.TakeReceivePeaks();
  for (int b = 0; b < 10; ++b) process();  // 100 ms of the tone
  g.StartRecording();
  const iplug::Image image = renderer->Render(g);
  const std::vector<iplug::DrawCall> calls = g.TakeRecording();
  const fs::path dir = fs::path(OSMIVANE_BUILD_DIR) / "snapshots";
  fs::create_directories(dir);
  iplug::WritePng(image, (dir / "received-meter-1x.png").string());

  bool minusSix = false;
  for (const iplug::DrawCall& c : calls) minusSix |= c.op == "DrawText" && c.text == "\xE2\x88\x92" "6.0";
  EXPECT_TRUE(minusSix);
  const auto green = [&](float x, float y) {
    return image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4 + 1];
  };
  const float top = kMeterArea.T + kMeterArea.H() * 6.0206f / 60.0f;
  EXPECT_GT(green(kMeterArea.L + 5, top + 2), 120) << "the bar below −6 dB";
  EXPECT_LT(green(kMeterArea.L + 5, top - 2), 40) << "the empty track above it";
}

}  // namespace
}  // namespace osmivane::editor_texts_test
