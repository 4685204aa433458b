// Osmivane::ProcessBlock cost per frame on the audio thread: Send mode with
// both send taps fed, and Receive mode playing a steadily fed receive ring.
// Each beside the plain copy of the bytes it moves (bench/support/plain_copy.h):
// Send copies the inputs to the outputs and the inputs as float into two
// 8-channel rings; Receive moves 8-channel frames to the outputs.
// Arguments: channels, frames per block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/support/plain_copy.h"
#include "bench/support/reference_ratio.h"
#include "plugin/osmivane.h"
#include "plugin/parameters.h"

namespace {

struct Host {
  Host(int channels, int frames)
      : in(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames))),
        out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames))) {
    plugin.SetSampleRate(48000.0);
    plugin.SetChannelConnections(channels, channels);
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) in[c][i] = 0.5 * std::sin(0.01 * i * (c + 1));
      inPtrs.push_back(in[c].data());
      outPtrs.push_back(out[c].data());
    }
  }
  void Process() { plugin.ProcessBlock(inPtrs.data(), outPtrs.data(), static_cast<int>(in[0].size())); }

  osmivane::Osmivane plugin{iplug::InstanceInfo{}};
  std::vector<std::vector<double>> in, out;
  std::vector<double*> inPtrs, outPtrs;
};

using osmivane::bench::PerFrame;
using osmivane::bench::PlainRing;
using osmivane::bench::PlanarBlock;

void BM_ProcessBlockSend(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  Host host(channels, frames);
  host.plugin.NdiSendTap().Enable();
  host.plugin.SrtSendTap().Enable();
  host.plugin.GetParam(osmivane::kNdiLevel)->Set(-3.0);
  for (auto _ : state) {
    host.Process();
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

void BM_PlainCopySend(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  PlanarBlock in(channels, frames), out(channels, frames);
  PlainRing ndi, srt;
  for (auto _ : state) {
    osmivane::bench::CopyChannels(in.Channels(), out.Channels(), channels, frames);
    osmivane::bench::ToFrames(in.Channels(), channels, frames, ndi.Next(frames));
    osmivane::bench::ToFrames(in.Channels(), channels, frames, srt.Next(frames));
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

// The receive ring is fed in batches of 8192 frames outside the timing, on
// top of a reserve of the 80 ms target plus two blocks, so that the fill stays
// between the target and target + 8192 (below the 250 ms headroom: no skip
// ahead, no running dry) and only the audio thread's share is measured.
void BM_ProcessBlockReceive(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  constexpr int kBatch = 8192;
  constexpr int kCh = osmivane::AudioRing::kChannels;
  Host host(channels, frames);
  osmivane::AudioRing& ring = host.plugin.ReceiveRing();
  std::vector<float> batch(static_cast<size_t>(kBatch) * kCh);
  for (size_t i = 0; i < batch.size(); ++i) batch[i] = 0.25f * std::sin(0.001f * static_cast<float>(i));
  host.plugin.GetParam(osmivane::kMode)->Set(1.0);
  while (host.plugin.Playout().resetCount.load() == 0) host.Process();  // input faded out, engine started
  ring.WriteFrames(batch.data(), kCh, 3840 + 2 * static_cast<uint64_t>(frames));
  ring.WriteFrames(batch.data(), kCh, kBatch);
  int sinceBatch = 0;
  for (auto _ : state) {
    if (sinceBatch + frames > kBatch) {
      state.PauseTiming();
      ring.WriteFrames(batch.data(), kCh, kBatch);
      sinceBatch -= kBatch;
      state.ResumeTiming();
    }
    host.Process();
    sinceBatch += frames;
    benchmark::ClobberMemory();
  }
  state.counters["dropouts"] = host.plugin.Playout().dropouts.load();
  state.counters["receiving"] = host.plugin.Playout().receiving.load() ? 1 : 0;
  PerFrame(state, frames);
}

void BM_PlainCopyReceive(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  PlanarBlock out(channels, frames);
  PlainRing ring;
  for (auto _ : state) {
    osmivane::bench::FromFrames(ring.Next(frames), out.Channels(), channels, frames);
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

BENCHMARK(BM_PlainCopySend)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_ProcessBlockSend)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_PlainCopyReceive)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_ProcessBlockReceive)->Apply(osmivane::bench::BlockShapes);

const bool kSendRatio = osmivane::bench::CompareWithReference("BM_ProcessBlockSend", "BM_PlainCopySend");
const bool kReceiveRatio = osmivane::bench::CompareWithReference("BM_ProcessBlockReceive", "BM_PlainCopyReceive");

}  // namespace
