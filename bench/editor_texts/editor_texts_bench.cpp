// What the editor's text builders cost per frame while the transports
// publish (a thread per transport rewrites status and texts through the
// test seams, taking the same mutexes a streaming transport takes), as p50
// and p99 of one whole poll; DrawWrapped on a 500-byte note; and a frame
// of two moving meters at scale 2 through the null and the offscreen GL
// back ends.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/controls/draw_wrapped.h"
#include "editor/controls/feed_meter_control.h"
#include "editor/controls/note_control.h"
#include "editor/feed_name_binding.h"
#include "editor/state_lines.h"
#include "editor/stream_panel_texts.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "plugin/osmivane.h"
#include "tests/support/transport_seams.h"

namespace {

using namespace osmivane;
using namespace osmivane::stream_panel;
using Clock = std::chrono::steady_clock;

// Times one whole round of text building on this thread while a single publisher thread rewrites
// the NDI sender, the SRT sender and the SRT receiver in turn. Each round is timed separately
// because the benchmark's own figure is an average and would hide rounds held up by the publisher.
void BM_PanelPollWhileTransportsPublish(benchmark::State& state) {
  auto plugin = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  Osmivane& p = *plugin;
  p.GetParam(kNdi)->Set(1);
  p.GetParam(kSrt)->Set(1);
  p.GetParam(kReceiveFrom)->Set(1);
  // Set by hand, since no audio block is processed here.
  p.Playout().receiving.store(true);
  // The accessors give const references, but the test seams write to the transports.
  auto& ndiSender = const_cast<ndi::NdiSender&>(p.NdiSendTransport());
  auto& srtSender = const_cast<srt::SrtSender&>(p.SrtSendTransport());
  auto& srtReceiver = const_cast<srt::SrtReceiver&>(p.SrtReceiveTransport());
  std::vector<srt::TrackListEntry> tracks = {{"Track 1 \xC2\xB7 48 kHz \xC2\xB7 stereo \xC2\xB7 AAC 128 kbps", true},
                                             {"Track 2 \xC2\xB7 48 kHz \xC2\xB7 stereo \xC2\xB7 MP2", false}};
  std::atomic<bool> stop{false};
  // The lambda holds references to the transports, tracks and stop, so the thread has to be joined
  // before any of them goes away.
  std::thread publisher([&] {
    for (int n = 0; !stop.load(); ++n) {
      // The count cycles through 0, 1, 2 and the port below through 40000 to 40099, so the send
      // texts keep changing; the receiver is rewritten with the same values.
      ndi::TestSeam::Set(ndiSender, ndi::kNdiSendSending, n % 3);
      srt::TestSeam::Set(srtSender, srt::kSrtSendSending, "127.0.0.1:" + std::to_string(40000 + n % 100));
      srt::TestSeam::Set(srtReceiver, srt::kSrtRecvReceiving, "127.0.0.1:5000");
      srt::TestSeam::Stream(srtReceiver, 48000, 2, "48 kHz \xC2\xB7 stereo \xC2\xB7 AAC 128 kbps", "AAC", tracks);
      // The pause limits the publisher to about 5000 rounds a second at most, leaving gaps between
      // its writes.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<double> us;
  // Only a sink that keeps the results in use: it adds string bytes and entry counts together, so
  // its value has no meaning.
  size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    bytes += NdiSendStateLine(p).title.size() + SrtSendStateLine(p).title.size() + ReceiveStateLine(p).title.size();
    bytes += FeedNameBinding(p).note.size();
    bytes += ReceiveFormatText(p).size() + DriftText(p).size() + PcmFormatText(p).size();
    bytes += ChannelsEntries(p).size() + PlayChannelEntries(p).size() + TrackItems(p).size();
    // The clock is read before push_back runs, so growth of the vector stays out of the sample.
    // The temporaries above are already destroyed by then, so freeing them is included.
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // Stop first, then join: a std::thread destroyed while still joinable ends the process.
  stop.store(true);
  publisher.join();
  benchmark::DoNotOptimize(bytes);
  std::sort(us.begin(), us.end());
  // Indexes into the sorted samples: 1000 polls give us[500] and us[990], and a single poll gives
  // us[0] for both.
  state.counters["poll_p50_us"] = us[us.size() / 2];
  state.counters["poll_p99_us"] = us[us.size() * 99 / 100];
}

// The note and the meters get their content from callbacks, so their delegate needs no parameters.
class NoParams : public iplug::IPlugVST3 {
 public:
  NoParams() : IPlugVST3(iplug::InstanceInfo{}, iplug::Config{}) {}
};

void BM_DrawWrapped500Bytes(benchmark::State& state) {
  NoParams delegate;
  iplug::IGraphics g(&delegate, 880, 562, 1.0f);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  const iplug::IText note(11.0f, {107, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Near);
  std::string text;
  while (text.size() < 500) text += SrtReceiveHelpText() + " ";
  // The loop overshoots by up to one help text; the cut makes the input exactly 500 bytes,
  // whatever that text's length.
  text.resize(500);
  auto* control = g.AttachControl(new NoteControl({396, 358, 852, 408}, note, [] { return std::string(); }));
  // The text is passed in directly, not taken from the control's callback, and 358 is the top edge
  // of the control's rectangle.
  for (auto _ : state) benchmark::DoNotOptimize(DrawWrapped(*control, g, note, text, 358.0f));
}

void BM_MetersFrameAtScale2(benchmark::State& state, bool gl) {
  NoParams delegate;
  iplug::IGraphics g(&delegate, 880, 562, 2.0f);
  std::unique_ptr<iplug::OffscreenRenderer> renderer;
  if (gl) {
    std::string why;
    renderer = iplug::OffscreenRenderer::Create(why);
    if (!renderer) {
      state.SkipWithError(("no offscreen GL: " + why).c_str());
      return;
    }
    renderer->Attach(g);
  }
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.AttachPanelBackground({255, 20, 20, 20});
  const iplug::IText scale(10.0f, {107, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Far);
  const iplug::IText readout(12.0f, {255, 250, 250, 250});
  float peak = 1.0f;
  // Captures peak by reference, so a value assigned in the loop reaches both meters when they next
  // ask.
  const auto peaks = [&peak] {
    FeedMeterControl::Peaks p{};
    for (float& v : p.first) v = peak;
    p.second = 8;
    return p;
  };
  // Two meters of equal size, the second 486 units to the right, fed by the same callback so both
  // move in the same frame.
  g.AttachControl(new FeedMeterControl({280, 376, 372, 502}, {341, 384, 364, 474}, {255, 64, 156, 255}, scale, readout, peaks));
  g.AttachControl(new FeedMeterControl({766, 376, 858, 502}, {827, 384, 850, 474}, {255, 64, 156, 255}, scale, readout, peaks));
  // Drives a ramp of 60 frames: frame 1 gives 0.065, frame 59 gives 0.935, and frame 60 drops back
  // to 0.05 in one step.
  int frame = 0;
  for (auto _ : state) {
    // A tone that rises and falls, so every frame moves the bars.
    peak = 0.05f + 0.9f * static_cast<float>((++frame % 60)) / 60.0f;
    benchmark::DoNotOptimize(g.OnFrame());
  }
}

BENCHMARK(BM_PanelPollWhileTransportsPublish);
BENCHMARK(BM_DrawWrapped500Bytes);
BENCHMARK_CAPTURE(BM_MetersFrameAtScale2, NullBackend, false);
BENCHMARK_CAPTURE(BM_MetersFrameAtScale2, OffscreenGl, true);

}  // namespace
