#pragma once
// The references the audio thread's figures are compared with: plain loops
// that move the same bytes the plug-in moves and compute nothing, written the
// way anyone would write them and compiled with the same flags.
//
// The destinations are as large as the plug-in's rings (262144 frames of 8
// floats, 8 MiB) and are walked the same way, so the references pay the same
// trip to memory that the rings' stores pay.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace osmivane::bench {

constexpr int kRingChannels = 8;

// An 8-channel interleaved float buffer of a ring's size, walked block by block.
class PlainRing {
 public:
  static constexpr uint64_t kFrames = 262144;
  PlainRing() : mData(kFrames * kRingChannels, 0.0f) {}
  // The next n frames (n divides kFrames, so a block never wraps).
  float* Next(int n) {
    float* block = mData.data() + (mPos & (kFrames - 1)) * kRingChannels;
    mPos += static_cast<uint64_t>(n);
    return block;
  }

 private:
  std::vector<float> mData;
  uint64_t mPos = 0;
};

// The passed-through block: every input channel to its output.
inline void CopyChannels(const double* const* in, double* const* out, int channels, int n) {
  for (int c = 0; c < channels; ++c) std::memcpy(out[c], in[c], sizeof(double) * static_cast<size_t>(n));
}

// The inputs as float into 8-channel frames, the channels beyond `channels` as zeros.
inline void ToFrames(const double* const* in, int channels, int n, float* frames) {
  static const double kZeros[8192] = {};  // blocks of up to 8192 frames
  const double* source[kRingChannels];
  for (int c = 0; c < kRingChannels; ++c) source[c] = c < channels ? in[c] : kZeros;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < kRingChannels; ++c) frames[i * kRingChannels + c] = static_cast<float>(source[c][i]);
  }
}

// 8-channel frames to `channels` outputs.
inline void FromFrames(const float* frames, double* const* out, int channels, int n) {
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < n; ++i) out[c][i] = static_cast<double>(frames[i * kRingChannels + c]);
  }
}

// Planar channels of a test signal, with the pointer arrays hosts hand over.
struct PlanarBlock {
  PlanarBlock(int channels, int frames)
      : data(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames))) {
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) data[c][i] = 0.5 * std::sin(0.01 * i * (c + 1));
      pointers.push_back(data[c].data());
    }
  }
  double* const* Channels() { return pointers.data(); }
  std::vector<std::vector<double>> data;
  std::vector<double*> pointers;
};

// The block shapes every audio-thread figure is taken at: channels, frames.
inline void BlockShapes(benchmark::internal::Benchmark* b) {
  for (int channels : {2, 8})
    for (int frames : {64, 512}) b->Args({channels, frames});
}

// Reports seconds per frame as the counter the ratios are taken from.
inline void PerFrame(benchmark::State& state, int frames) {
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["time_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * frames),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace osmivane::bench
