#pragma once

namespace osmivane {

// Moves `gain` toward 0 (mute) or 1 (unmute) by one 10 ms step per frame and
// multiplies every output's frame by it. Once the gain sits at its target a
// muted block is zeroed and an unmuted one left alone. sampleRate <= 0 counts
// as 48000. Audio thread; never allocates.
void ApplyGainRamp(float& gain, double* const* outputs, int nOut, int n, bool mute, double sampleRate);

// One frame's step of a 10 ms ramp at sampleRate (48000 when not above 0).
float TenMillisecondStep(double sampleRate);

}  // namespace osmivane
