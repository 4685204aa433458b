// Costs of the idle tick (every 20 ms on the host's UI thread) and of writing
// and reading the state chunk (project save and load, preset operations).
#include <benchmark/benchmark.h>

#include "plugin/osmivane.h"
#include "tests/support/channel_context.h"
#include "tests/support/reaper_context.h"

namespace {

using osmivane::Osmivane;

// A tick with nothing changed: the comparisons of a steady state.
void BM_IdleTickSteady(benchmark::State& state) {
  osmivane::test::ReaperContext reaper({true, "Drums", false, 5.0, osmivane::host::NativeColour(0x0A141E)});
  Osmivane p(iplug::InstanceInfo{});
  if (state.range(0)) p.initialize(iplug::HostContext(reaper.context.Interface()));
  p.SetChannelContext(osmivane::test::Channel("Vocals", 3, 0xFF336699));
  p.OnIdle();
  for (auto _ : state) p.OnIdle();
}
BENCHMARK(BM_IdleTickSteady)->Arg(0)->Arg(1)->ArgNames({"reaper"});

void BM_SerializeState(benchmark::State& state) {
  Osmivane p(iplug::InstanceInfo{});
  p.SetSendSettings({"send.example.com", "stream-id", "a-passphrase-of-some-length"});
  for (auto _ : state) {
    iplug::IByteChunk chunk;
    benchmark::DoNotOptimize(p.SerializeState(chunk));
  }
}
BENCHMARK(BM_SerializeState);

void BM_UnserializeState(benchmark::State& state) {
  Osmivane p(iplug::InstanceInfo{});
  p.SetSendSettings({"send.example.com", "stream-id", "a-passphrase-of-some-length"});
  iplug::IByteChunk chunk;
  p.SerializeState(chunk);
  for (auto _ : state) benchmark::DoNotOptimize(p.UnserializeState(chunk, 0));
  state.SetBytesProcessed(state.iterations() * chunk.Size());
}
BENCHMARK(BM_UnserializeState);

}  // namespace
