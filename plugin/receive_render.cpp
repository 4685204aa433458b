// Osmivane::RenderReceive: the receive playout as the plug-in drives it, once
// per host block on the audio thread.

#include <algorithm>
#include <cmath>

#include "engine/channel_selection.h"
#include "engine/db_to_gain.h"
#include "engine/gain_ramp.h"
#include "plugin/osmivane.h"

namespace osmivane {

void Osmivane::RenderReceive(double** outputs, int nOut, int n, bool active) {
  AudioRing& ring = *mReceiveRing;
  const double sampleRate = mBlock.sampleRate;
  // A target the ring cannot hold at this rate would never play: it is
  // played at the longest length that fits. The limit reserves the largest
  // block the host announced, so that it stays put while block sizes vary.
  const double target = std::min(mBlock.receiveBuffer / 1000.0,
                                 PlayoutState::TargetLimit(PlayoutState::EngineRate(sampleRate),
                                                           ring.Capacity(), std::max(n, mBlock.maxBlockFrames)));
  const float gain = DbToGain(mBlock.receiveLevel);
  const int gen = mReceiveSource.StreamGeneration();

  // Compared with the engine's own (clamped) rate, so that a host rate below
  // 1000 Hz does not restart the engine on every block.
  if (!mReceiveActive || PlayoutState::EngineRate(sampleRate) != mPlayout.hostRate.load(std::memory_order_relaxed)) {
    mPlayout.Reset(ring, target, sampleRate);
    mLastTarget = target;
    mLastSourceGeneration = gen;
    mLastReceiveGain = gain;
    mOutputFade = 1.0f;
  } else if (gen != mLastSourceGeneration) {
    mPlayout.ChangeSource(ring);
    mLastSourceGeneration = gen;
  }
  if (target != mLastTarget) {
    mPlayout.ChangeTarget(target);
    mLastTarget = target;
  }

  if (nOut >= 1) {
    const int sourceChannels =
        mBlock.receiveFrom == 1 ? mReceiveSource.srtTrackChannels.load(std::memory_order_relaxed)
                                : std::min(mReceiveSource.ndiSourceChannels.load(std::memory_order_relaxed), 8);
    mPlayout.requestedMap = RequestChannelMap(mBlock.groupSize, nOut, sourceChannels, mBlock.playChannels);
    for (int start = 0; start < n; start += PlayoutState::kMaxChunk) {
      mPlayout.Play(ring, outputs, nOut, start, std::min(PlayoutState::kMaxChunk, n - start), n - start);
    }
  }
  mReceiveActive = true;

  // Receive level, moving linearly across the block, and the 10 ms output fade.
  const float step = TenMillisecondStep(sampleRate);
  const int metered = std::min(nOut, 8);
  float peaks[8] = {};
  for (int i = 0; i < n; ++i) {
    mOutputFade = active ? std::min(mOutputFade + step, 1.0f) : std::max(mOutputFade - step, 0.0f);
    const float g = ((gain - mLastReceiveGain) * static_cast<float>(i + 1) / static_cast<float>(n) + mLastReceiveGain) *
                    mOutputFade;
    for (int c = 0; c < nOut; ++c) {
      outputs[c][i] *= g;
      if (c < metered) peaks[c] = std::max(peaks[c], static_cast<float>(std::fabs(outputs[c][i])));
    }
  }
  mLastReceiveGain = gain;
  for (int c = 0; c < 8; ++c) RaisePeak(mReceivePeaks[static_cast<size_t>(c)], peaks[c]);

  if (!active && mOutputFade <= 0.0f) mReceiveActive = false;
}

}  // namespace osmivane
