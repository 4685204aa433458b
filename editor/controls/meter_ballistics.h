#pragma once
// MeterBallistics: the display state of one meter bar: a level that jumps up
// to each peak and falls at a fixed rate, and a peak-hold mark that stays
// 1.5 s and then rides down with the level. Time comes from the caller's
// steady clock; a frame later than 1 s counts as 1 s. Plain value type.

#include "editor/controls/steady_clock.h"

namespace osmivane::stream_panel {

struct MeterBallistics {
  static constexpr float kFloorDb = -60.0f;
  static constexpr float kCeilingDb = 24.0f;
  static constexpr float kHoldSeconds = 1.5f;

  explicit MeterBallistics(SteadyTime now) : stamp(now) {}

  // Moves the bar to `now` towards target dB, falling at rate dB per second
  // and never below floor; true when the level or the hold changed. A target
  // that is not finite counts as the ceiling (+24 dB): one non-finite sample
  // fills the bar, which then falls again.
  bool Update(float target, float rate, float floor, SteadyTime now);

  float level = kFloorDb;
  float hold = kFloorDb;
  float holdLeft = 0.0f;
  SteadyTime stamp;
};

// A linear peak in dB for the meter: 20 log10(peak) above 1e-6, at least
// -60; else -60. Not finite: the ceiling.
float PeakToMeterDb(float peak);

}  // namespace osmivane::stream_panel
