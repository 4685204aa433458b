// The editor's costs: a whole frame drawn offscreen at scales 1 and 2, the
// per-frame IsDirty pass when nothing changed, a rebuild (every control
// removed, the layout run again, the first frame drawn), grip resize steps,
// and the
// headless host's CPU with the editor open and idle against the same run
// without it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"
#include "tests/support/xvfb_server.h"

namespace {

using namespace iplug;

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
double HostCpuShare(const std::string& display, bool editor, double seconds) {
  const std::string command = "DISPLAY=" + display +
                              " QUORVELLAN_LICENCE_DIR=/tmp/osmivane-bench-licences"
                              " QUORVELLAN_UPDATES_URL=http://127.0.0.1:9/updates.json '" OSMIVANE_HOST_PATH
                              "' run '" OSMIVANE_BUNDLE_PATH "' --realtime --seconds " +
                              std::to_string(seconds) + (editor ? " --editor" : "") + " >/dev/null 2>&1";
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

}  // namespace
