#pragma once
// Peak meters shared between the audio thread (raises) and the editor (takes).
// No lock: a raise is a compare-and-exchange maximum, a take is an exchange
// with 0, so a peak raised between two takes is never lost.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

namespace osmivane {

using PeakMeters = std::array<std::atomic<float>, 8>;

// Raises `meter` to `peak` when peak is larger. Any thread; never blocks.
inline void RaisePeak(std::atomic<float>& meter, float peak) {
  float current = meter.load(std::memory_order_relaxed);
  while (peak > current &&
         !meter.compare_exchange_weak(current, peak, std::memory_order_relaxed)) {
  }
}

// A block's peak is gathered as the bits of a magnitude and raised by an
// integer maximum, which the compiler vectorises (a float maximum that must
// pass over NaN it does not). Non-negative floats order as their bits do.
// A NaN must never become the peak (as with magnitude > peak ? magnitude :
// peak); its bits lie above those of infinity, so a loop can take the plain
// maximum of AbsBits and, only when the result shows a NaN, take the peak
// again with MagnitudeBits, which counts a NaN as 0.
constexpr int32_t kInfinityBits = 0x7f800000;
inline int32_t AbsBits(float sample) { return std::bit_cast<int32_t>(sample) & 0x7fffffff; }
inline int32_t MagnitudeBits(float sample) {
  const int32_t bits = AbsBits(sample);
  return bits > kInfinityBits ? 0 : bits;
}
inline float PeakFromBits(int32_t bits) { return std::bit_cast<float>(bits); }

// Replaces every meter by 0 and returns what it held. UI thread.
inline std::array<float, 8> TakePeaks(PeakMeters& meters) {
  std::array<float, 8> taken{};
  for (size_t c = 0; c < meters.size(); ++c) {
    taken[c] = meters[c].exchange(0.0f, std::memory_order_relaxed);
  }
  return taken;
}

}  // namespace osmivane
