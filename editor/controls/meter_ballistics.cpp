/*
 * Converts linear peaks to dB and advances one bar's level and hold by the time since its last
 * update.
 */
#include "editor/controls/meter_ballistics.h"

#include <algorithm>
#include <cmath>

namespace osmivane::stream_panel {

bool MeterBallistics::Update(float target, float rate, float floor, SteadyTime now) {
  if (!std::isfinite(target)) target = kCeilingDb;
  const float dt = std::clamp(std::chrono::duration<float>(now - stamp).count(), 0.0f, 1.0f);
  stamp = now;
  const float oldLevel = level;
  const float oldHold = hold;
  // At 20 dB per second a 50 ms step lowers the level by 1 dB, unless the target or the floor is
  // higher.
  level = std::max({floor, target, level - rate * dt});
  // A peak equal to the hold also restarts the hold time.
  if (target >= oldHold) {
    hold = target;
    holdLeft = kHoldSeconds;
  } else {
    holdLeft -= dt;
    // Once the time is used up, the mark follows the level until a target reaches it again.
    if (holdLeft <= 0.0f) hold = level;
  }
  return level != oldLevel || hold != oldHold;
}

float PeakToMeterDb(float peak) {
  if (!std::isfinite(peak)) return MeterBallistics::kCeilingDb;
  // The limit keeps zero and negative peaks away from log10; a peak of 0.5 gives about -6 dB.
  if (peak > 0.000001f) return std::max(20.0f * std::log10(peak), MeterBallistics::kFloorDb);
  return MeterBallistics::kFloorDb;
}

}  // namespace osmivane::stream_panel
