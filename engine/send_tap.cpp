#include "engine/send_tap.h"

#include <cmath>

namespace osmivane {

void SendTap::Enable() {
  if (!mRing) {
    mRing = std::make_unique<AudioRing>();
    mPublishedRing.store(mRing.get(), std::memory_order_release);
  }
  mEnabled.store(true, std::memory_order_release);
}

void SendTap::Write(const double* const* inputs, int channels, int n, float gain) {
  const int ch = channels < AudioRing::kChannels ? channels : AudioRing::kChannels;
  // Counted also while disabled, so a sender that starts sees the track's
  // real count at once and does not connect once with the default first.
  if (n > 0 && ch > 0) mChannels.store(ch, std::memory_order_relaxed);
  if (!mEnabled.load(std::memory_order_acquire) || n <= 0 || channels <= 0) {
    mPrimed = false;
    return;
  }
  AudioRing* ring = mPublishedRing.load(std::memory_order_acquire);
  if (ring == nullptr) return;

  if (!mPrimed) {
    mLastGain = gain;
    mPrimed = true;
  }

  float peaks[AudioRing::kChannels] = {};
  const uint64_t w = ring->BeginWrite(static_cast<uint64_t>(n));
  const float delta = gain - mLastGain;
  const float count = static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float g = delta * static_cast<float>(i + 1) / count + mLastGain;
    for (int c = 0; c < AudioRing::kChannels; ++c) {
      float sample = 0.0f;
      if (c < ch) {
        sample = g * static_cast<float>(inputs[c][i]);
        const float magnitude = std::fabs(sample);
        if (magnitude > peaks[c]) peaks[c] = magnitude;
      }
      ring->Store(w + static_cast<uint64_t>(i), c, sample);
    }
  }
  ring->CommitWrite(w + static_cast<uint64_t>(n));
  mLastGain = gain;

  for (int c = 0; c < ch; ++c) RaisePeak(mPeaks[c], peaks[c]);
}

}  // namespace osmivane
