// SendTap::Write cost per frame, the audio thread's share of sending.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/send_tap.h"

namespace {

void BM_SendTapWrite(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  osmivane::SendTap tap;
  tap.Enable();
  std::vector<std::vector<double>> input(channels, std::vector<double>(frames, 0.25));
  std::vector<const double*> ptrs;
  for (auto& ch : input) ptrs.push_back(ch.data());
  float gain = 0.5f;
  for (auto _ : state) {
    tap.Write(ptrs.data(), channels, frames, gain);
    gain = gain == 0.5f ? 0.6f : 0.5f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["time_per_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SendTapWrite)->Args({2, 64})->Args({2, 512})->Args({8, 64})->Args({8, 512});

}  // namespace
