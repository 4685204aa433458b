/*
 * Fades a block linearly in or out, with the caller's gain carrying the ramp's position from one
 * block to the next.
 */
#include "engine/gain_ramp.h"

#include <algorithm>

#include "engine/fill_silence.h"

namespace osmivane {

float TenMillisecondStep(double sampleRate) {
  const double r = sampleRate > 0.0 ? sampleRate : 48000.0;
  return static_cast<float>(1.0 / (r * 0.01));
}

void ApplyGainRamp(float& gain, double* const* outputs, int nOut, int n, bool mute, double sampleRate) {
  const float target = mute ? 0.0f : 1.0f;
  if (gain == target) {
    if (mute) FillSilence(outputs, nOut, 0, n);
    return;
  }
  const float step = TenMillisecondStep(sampleRate);
  for (int i = 0; i < n; ++i) {
    // The limit lands exactly on the target, which the equality test above relies on; at 48000 Hz
    // a step is 1/480.
    gain = mute ? std::max(gain - step, 0.0f) : std::min(gain + step, 1.0f);
    for (int c = 0; c < nOut; ++c) outputs[c][i] *= gain;
  }
}

}  // namespace osmivane
