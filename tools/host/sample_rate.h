#pragma once
// The one rule for a sample rate the host runs at, whether it comes from
// --rate or from a WAV file's header: a whole number of Hz from 1000 to
// 1536000 (the rates VST3 hosts offer, with room above).

#include <cmath>
#include <string>

namespace osmivane::host {

inline constexpr double kMinSampleRate = 1000.0;
inline constexpr double kMaxSampleRate = 1536000.0;

inline bool UsableSampleRate(double hz) {
  return std::isfinite(hz) && hz >= kMinSampleRate && hz <= kMaxSampleRate && hz == std::floor(hz);
}

inline std::string SampleRateRule() { return "a whole number of Hz from 1000 to 1536000"; }

}  // namespace osmivane::host
