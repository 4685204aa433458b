#pragma once
// Test helper: sine tones.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace osmivane::test {

// Interleaved `channels` channels, `frames` frames; channel c is a sine of
// `freq` Hz with amplitude `amp` and a phase of c radians.
inline std::vector<float> MakeTone(int channels, size_t frames, double rate, double freq, double amp) {
  std::vector<float> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * freq * i / rate + c));
    }
  }
  return out;
}

}  // namespace osmivane::test
