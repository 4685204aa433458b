#pragma once
// Peak meters shared between the audio thread (raises) and the editor (takes).
// No lock: a raise is a compare-and-exchange maximum, a take is an exchange
// with 0, so a peak raised between two takes is never lost.

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace osmivane {

using PeakMeters = std::array<std::atomic<float>, 8>;

// Raises `meter` to `peak` when peak is larger. Any thread; never blocks.
inline void RaisePeak(std::atomic<float>& meter, float peak) {
  float current = meter.load(std::memory_order_relaxed);
  while (peak > current &&
         !meter.compare_exchange_weak(current, peak, std::memory_order_relaxed)) {
  }
}

// A block's peak is gathered a vector of samples at a time, one running
// maximum per lane (the compiler's vector extension), and the lanes are joined
// at the end of the block. Written as vectors: a plain loop with a float
// maximum is not vectorised (the compiler must keep its NaN rule), and an
// integer maximum has no baseline instruction. The audio thread's loops come
// in two versions, 4 lanes for baseline x86-64 (SSE2) and 8 for AVX2, chosen
// when the program is loaded.
// A NaN never becomes the peak: "peak < magnitude ? magnitude : peak" fails
// for a NaN and keeps the peak, which is what the processor's maxps does.
// The helpers take their vectors by reference, so that the 8-lane type never
// crosses a function boundary of a baseline build (the inline bodies are
// compiled into the AVX2 versions that call them).
template <int kLanes>
struct PeakLanes {
  typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));
  typedef int32_t Bits __attribute__((vector_size(kLanes * sizeof(int32_t))));
  typedef double Doubles __attribute__((vector_size(kLanes * sizeof(double))));
  typedef double HalfDoubles __attribute__((vector_size(kLanes / 2 * sizeof(double))));
};

template <int kLanes>
[[gnu::always_inline]] inline void RaiseLanes(typename PeakLanes<kLanes>::Floats& peak,
                                              const typename PeakLanes<kLanes>::Floats& samples) {
  using Floats = typename PeakLanes<kLanes>::Floats;
  using Bits = typename PeakLanes<kLanes>::Bits;
  Bits bits;
  std::memcpy(&bits, &samples, sizeof bits);
  bits &= 0x7fffffff;
  Floats magnitude;
  std::memcpy(&magnitude, &bits, sizeof magnitude);
  peak = peak < magnitude ? magnitude : peak;
}

template <int kLanes>
[[gnu::always_inline]] inline float LargestLane(const typename PeakLanes<kLanes>::Floats& peak) {
  float largest = peak[0];
  for (int i = 1; i < kLanes; ++i) largest = largest < peak[i] ? peak[i] : largest;
  return largest;
}

inline float RaiseSample(float peak, float sample) {
  const float magnitude = std::fabs(sample);
  return peak < magnitude ? magnitude : peak;
}

// Replaces every meter by 0 and returns what it held. UI thread.
inline std::array<float, 8> TakePeaks(PeakMeters& meters) {
  std::array<float, 8> taken{};
  for (size_t c = 0; c < meters.size(); ++c) {
    taken[c] = meters[c].exchange(0.0f, std::memory_order_relaxed);
  }
  return taken;
}

}  // namespace osmivane
