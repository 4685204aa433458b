// The editor's costs: a whole frame drawn offscreen at scales 1 and 2, the
// per-frame IsDirty pass when nothing changed, a rebuild (every control
// removed, the layout run again, the first frame drawn), grip resize steps,
// the frames of an editor whose two meters move (and of one where nothing
// moves) drawn part by part as the window draws them beside the same frames
// drawn whole, and the headless host's CPU with the editor open, idle and
// with both meters moving, against the same runs without it. Everything
// draws through Mesa's software rasteriser, as on a computer without a GPU
// driver.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/controls/feed_meter_control.h"

#include "platform/graphics/editor_session.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"
#include "tests/srt_sender/srt_peer.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace iplug;

// Before any GL is made: the software rasteriser, whatever the machine has.
const bool kSoftwareGl = ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1) == 0;

double ProcessCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// The plug-in's editor drawn through the offscreen renderer.
struct Editor {
  osmivane::Osmivane plugin{InstanceInfo{}};
  HeadlessPlatform platform;
  std::unique_ptr<OffscreenRenderer> renderer;
  std::unique_ptr<EditorSession> session;
  std::string why;
  Editor() {
    renderer = OffscreenRenderer::Create(why);
    if (!renderer) return;
    session = std::make_unique<EditorSession>(plugin, &platform, [this](IGraphics& g) { renderer->Attach(g); });
  }
  IGraphics* g() const { return session ? session->Graphics() : nullptr; }
};

void BM_EditorFrame(benchmark::State& state) {
  Editor e;
  if (!e.g()) {
    state.SkipWithError(("no offscreen GL: " + e.why).c_str());
    return;
  }
  e.plugin.ResizeEditorToScale(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    e.g()->SetAllControlsDirty();
    benchmark::DoNotOptimize(e.renderer->Render(*e.g()));
  }
  state.SetLabel("scale " + std::to_string(state.range(0)) + ", read back included");
}
BENCHMARK(BM_EditorFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Frames of the send tree at scale 1 with its two feed meters marked as
// changed every frame (range(0) = 2), or with nothing changing (0): drawn
// part by part as the window draws them, and the same frames drawn whole.
// CPU per frame is the whole process's (the rasteriser's threads included);
// the share is what 60 such frames a second take of one core.
void BM_MeterFrames(benchmark::State& state) {
  Editor e;
  if (!e.g()) {
    state.SkipWithError(("no offscreen GL: " + e.why).c_str());
    return;
  }
  std::vector<IControl*> meters;
  for (int i = 0; i < e.g()->NControls(); ++i) {
    if (dynamic_cast<osmivane::stream_panel::FeedMeterControl*>(e.g()->GetControl(i))) {
      meters.push_back(e.g()->GetControl(i));
    }
  }
  if (meters.size() != 2) {
    state.SkipWithError("the send tree should have two meters");
    return;
  }
  const bool moving = state.range(0) > 0;
  e.renderer->Render(*e.g());
  const auto frames = [&](bool whole, int count) {
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    for (int i = 0; i < count; ++i) {
      if (moving) {
        for (IControl* m : meters) m->SetDirty(false);
      }
      e.renderer->Frame(*e.g(), whole);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    return std::pair<double, double>{seconds / count, (ProcessCpuSeconds() - cpu) / count};
  };
  std::pair<double, double> parts, whole;
  for (auto _ : state) {
    parts = frames(false, 120);
    whole = frames(true, 120);
  }
  state.counters["parts_ms_per_frame"] = 1e3 * parts.first;
  state.counters["whole_ms_per_frame"] = 1e3 * whole.first;
  state.counters["parts_cpu_ms_per_frame"] = 1e3 * parts.second;
  state.counters["whole_cpu_ms_per_frame"] = 1e3 * whole.second;
  state.counters["parts_core_share_at_60"] = 60.0 * parts.second;
  state.counters["whole_core_share_at_60"] = 60.0 * whole.second;
  state.counters["cpu_ratio_parts_to_whole"] = whole.second > 0.0 ? parts.second / whole.second : 0.0;
  state.SetLabel(moving ? "two meters moving" : "nothing moving");
}
BENCHMARK(BM_MeterFrames)->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IsDirtyPassWithNothingChanged(benchmark::State& state) {
  osmivane::Osmivane plugin{InstanceInfo{}};
  HeadlessPlatform platform;
  EditorSession session(plugin, &platform);
  IGraphics& g = *session.Graphics();
  g.CheckDirty();
  for (auto _ : state) benchmark::DoNotOptimize(g.CheckDirty());
  state.counters["controls"] = g.NControls();
}
BENCHMARK(BM_IsDirtyPassWithNothingChanged);

// What the idle work does when "Mode" or the accent changes: remove, lay
// out, send the values, then the first frame.
void BM_Rebuild(benchmark::State& state) {
  Editor e;
  if (!e.g()) {
    state.SkipWithError(("no offscreen GL: " + e.why).c_str());
    return;
  }
  e.plugin.GetParam(osmivane::kNdi)->Set(0.0);
  for (auto _ : state) {
    e.plugin.SetAccentIndex(e.plugin.AccentIndex() == 0 ? 1 : 0);
    e.plugin.OnIdle();
    benchmark::DoNotOptimize(e.renderer->Render(*e.g()));
  }
  state.counters["controls"] = e.g()->NControls();
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

void BM_GripResizeStep(benchmark::State& state) {
  Editor e;
  if (!e.g()) {
    state.SkipWithError(("no offscreen GL: " + e.why).c_str());
    return;
  }
  float scale = 1.0f;
  for (auto _ : state) {
    scale = scale >= 2.0f ? 1.0f : scale + 0.01f;
    e.g()->Resize(880, 562, scale, true);
    benchmark::DoNotOptimize(e.renderer->Render(*e.g()));
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GripResizeStep)->Unit(benchmark::kMillisecond);

// CPU seconds a child used per second of its run.
double HostCpuShare(const std::string& display, bool editor, double seconds, const std::string& extra = "") {
  const std::string command = "DISPLAY=" + display +
                              " LIBGL_ALWAYS_SOFTWARE=1 QUORVELLAN_LICENCE_DIR=/tmp/osmivane-bench-licences"
                              " QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json '" OSMIVANE_HOST_PATH
                              "' run '" OSMIVANE_BUNDLE_PATH "' --realtime --seconds " +
                              std::to_string(seconds) + (editor ? " --editor" : "") + " " + extra + " >/dev/null 2>&1";
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  if (std::system(command.c_str()) != 0) return -1.0;
  getrusage(RUSAGE_CHILDREN, &after);
  const auto cpu = [](const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
  };
  return (cpu(after) - cpu(before)) / seconds;
}

void BM_HostCpuWithEditorOpenAndIdle(benchmark::State& state) {
  osmivane::test::XvfbServer server;
  if (!server.Ok()) {
    state.SkipWithError(server.Why().c_str());
    return;
  }
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    // Long enough that opening the window and its GL context (a one-time
    // cost of about 0.2 s on llvmpipe) does not dominate.
    without = HostCpuShare(server.Display(), false, 6.0);
    with = HostCpuShare(server.Display(), true, 6.0);
  }
  state.counters["cpu_without_editor"] = without;
  state.counters["cpu_with_editor"] = with;
  state.counters["ratio"] = without > 0.0 ? with / without : 0.0;
}
BENCHMARK(BM_HostCpuWithEditorOpenAndIdle)->Iterations(1)->Unit(benchmark::kSecond);

// A stereo 16-bit WAV of a tone whose level swings between -26 and -6 dBFS
// 1.7 times a second, so both feed meters keep moving.
bool WriteSwingingTone(const std::string& path, double seconds) {
  const uint32_t rate = 48000, frames = static_cast<uint32_t>(seconds * rate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  const auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + frames * 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(frames * 4);
  std::vector<int16_t> block;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double level = 0.5 * (0.55 + 0.45 * std::sin(2.0 * M_PI * 1.7 * t));
    const auto v = static_cast<int16_t>(32767.0 * level * std::sin(2.0 * M_PI * 440.0 * t));
    block.push_back(v);
    block.push_back(v);
  }
  std::fwrite(block.data(), sizeof(int16_t), block.size(), f);
  return std::fclose(f) == 0;
}

// A sending instance (NDI on, SRT listening) whose meters both move, over
// 20 s, with the editor open and without it.
void BM_HostCpuWithBothMetersMoving(benchmark::State& state) {
  osmivane::test::XvfbServer server;
  if (!server.Ok()) {
    state.SkipWithError(server.Why().c_str());
    return;
  }
  const std::string wav = "/tmp/osmivane-bench-swinging-tone-" + std::to_string(::getpid()) + ".wav";
  if (!WriteSwingingTone(wav, 21.0)) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  const std::string sending = "--set NDI=on --set SRT=on --set 'SRT mode=Listener' --set 'SRT port=" +
                              std::to_string(osmivane::srt::test::FreeUdpPort()) + "' --input " + wav;
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    without = HostCpuShare(server.Display(), false, 20.0, sending);
    with = HostCpuShare(server.Display(), true, 20.0, sending);
  }
  std::remove(wav.c_str());
  state.counters["cpu_without_editor"] = without;
  state.counters["cpu_with_editor"] = with;
  state.counters["editor_share"] = with - without;
}
BENCHMARK(BM_HostCpuWithBothMetersMoving)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
