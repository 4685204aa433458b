// The engine's share of the audio thread, per frame, beside the plain copy of
// the same bytes: SendTap::Write (the inputs as float into one 8-channel ring)
// and PlayoutState::Play (8-channel frames out of the receive ring into the
// outputs). Arguments: channels, frames per block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/support/plain_copy.h"
#include "bench/support/reference_ratio.h"
#include "engine/playout_state.h"
#include "engine/send_tap.h"

namespace {

using osmivane::bench::PlainRing;
using osmivane::bench::PerFrame;
using osmivane::bench::PlanarBlock;

void BM_SendTapWrite(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  osmivane::SendTap tap;
  tap.Enable();
  PlanarBlock input(channels, frames);
  float gain = 0.5f;
  for (auto _ : state) {
    tap.Write(input.Channels(), channels, frames, gain);
    gain = gain == 0.5f ? 0.6f : 0.5f;
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

void BM_PlainCopyTap(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  PlainRing ring;
  PlanarBlock input(channels, frames);
  for (auto _ : state) {
    osmivane::bench::ToFrames(input.Channels(), channels, frames, ring.Next(frames));
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

// The ring is fed in batches of 8192 frames outside the timing, on top of the
// 80 ms target plus a block, so the playout plays steadily (no skip, no
// running dry) and only the reader's share is measured.
void BM_PlayoutPlay(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  constexpr int kBatch = 8192;
  constexpr int kCh = osmivane::AudioRing::kChannels;
  osmivane::AudioRing ring;
  osmivane::PlayoutState playout;
  playout.Reset(ring, 0.08, 48000.0);
  playout.requestedMap = osmivane::ChannelMap{0, channels, false, false};
  PlanarBlock output(channels, frames);
  std::vector<float> batch(static_cast<size_t>(kBatch) * kCh);
  for (size_t i = 0; i < batch.size(); ++i) batch[i] = 0.25f * std::sin(0.001f * static_cast<float>(i));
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
    for (int start = 0; start < frames; start += osmivane::PlayoutState::kMaxChunk) {
      playout.Play(ring, output.Channels(), channels, start, std::min(osmivane::PlayoutState::kMaxChunk, frames - start),
                   frames - start);
    }
    sinceBatch += frames;
    benchmark::ClobberMemory();
  }
  state.counters["dropouts"] = playout.dropouts.load();
  PerFrame(state, frames);
}

void BM_PlainCopyFromRing(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  PlainRing ring;
  PlanarBlock output(channels, frames);
  for (auto _ : state) {
    osmivane::bench::FromFrames(ring.Next(frames), output.Channels(), channels, frames);
    benchmark::ClobberMemory();
  }
  PerFrame(state, frames);
}

BENCHMARK(BM_PlainCopyTap)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_SendTapWrite)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_PlainCopyFromRing)->Apply(osmivane::bench::BlockShapes);
BENCHMARK(BM_PlayoutPlay)->Apply(osmivane::bench::BlockShapes);

const bool kTapRatio = osmivane::bench::CompareWithReference("BM_SendTapWrite", "BM_PlainCopyTap");
const bool kPlayRatio = osmivane::bench::CompareWithReference("BM_PlayoutPlay", "BM_PlainCopyFromRing");

}  // namespace
