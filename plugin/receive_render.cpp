// Osmivane::RenderReceive: the receive playout as the plug-in drives it, once
// per host block on the audio thread.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/channel_selection.h"
#include "engine/db_to_gain.h"
#include "engine/gain_ramp.h"
#include "plugin/osmivane.h"

namespace osmivane {
namespace {

// Frames whose gains are worked out at a time (a small buffer on the stack).
constexpr int kLevelChunk = 256;

void Scale(double* __restrict out, const float* __restrict gains, size_t n) {
  for (size_t k = 0; k < n; ++k) out[k] *= gains[k];
}

// Scales and raises the peak's bits by the largest magnitude, taken as float.
int32_t ScaleAndMeter(double* __restrict out, const float* __restrict gains, size_t n, int32_t peak) {
  int32_t bits = 0;
  for (size_t k = 0; k < n; ++k) {
    out[k] *= gains[k];
    bits = std::max(bits, AbsBits(static_cast<float>(out[k])));
  }
  if (bits > kInfinityBits) {  // a NaN among them: the peak passes over it
    bits = 0;
    for (size_t k = 0; k < n; ++k) bits = std::max(bits, MagnitudeBits(static_cast<float>(out[k])));
  }
  return std::max(peak, bits);
}

}  // namespace

void Osmivane::RenderReceive(double** outputs, int nOut, int n, bool active) {
  AudioRing& ring = *mReceiveRing;
  const double sampleRate = mAudio.mBlock.sampleRate;
  // A target the ring cannot hold at this rate would never play: it is
  // played at the longest length that fits. The limit reserves the largest
  // block the host announced, so that it stays put while block sizes vary.
  const double target = std::min(mAudio.mBlock.receiveBuffer / 1000.0,
                                 PlayoutState::TargetLimit(PlayoutState::EngineRate(sampleRate),
                                                           ring.Capacity(), std::max(n, mAudio.mBlock.maxBlockFrames)));
  const float gain = DbToGain(mAudio.mBlock.receiveLevel);
  const int gen = mReceiveSource.StreamGeneration();

  // Compared with the engine's own (clamped) rate, so that a host rate below
  // 1000 Hz does not restart the engine on every block.
  if (!mAudio.mReceiveActive || PlayoutState::EngineRate(sampleRate) != mPlayout.hostRate.load(std::memory_order_relaxed)) {
    mPlayout.Reset(ring, target, sampleRate);
    mAudio.mLastTarget = target;
    mAudio.mLastSourceGeneration = gen;
    mAudio.mLastReceiveGain = gain;
    mAudio.mOutputFade = 1.0f;
  } else if (gen != mAudio.mLastSourceGeneration) {
    mPlayout.ChangeSource(ring);
    mAudio.mLastSourceGeneration = gen;
  }
  if (target != mAudio.mLastTarget) {
    mPlayout.ChangeTarget(target);
    mAudio.mLastTarget = target;
  }

  if (nOut >= 1) {
    const int sourceChannels =
        mAudio.mBlock.receiveFrom == 1 ? mReceiveSource.srtTrackChannels.load(std::memory_order_relaxed)
                                : std::min(mReceiveSource.ndiSourceChannels.load(std::memory_order_relaxed), 8);
    mPlayout.requestedMap = RequestChannelMap(mAudio.mBlock.groupSize, nOut, sourceChannels, mAudio.mBlock.playChannels);
    for (int start = 0; start < n; start += PlayoutState::kMaxChunk) {
      mPlayout.Play(ring, outputs, nOut, start, std::min(PlayoutState::kMaxChunk, n - start), n - start);
    }
  }
  mAudio.mReceiveActive = true;

  // Receive level, moving linearly across the block, and the 10 ms output
  // fade. The fade steps frame by frame, so each chunk's gains are worked out
  // first; every output is then one plain loop over them.
  const float step = TenMillisecondStep(sampleRate);
  const int metered = std::min(nOut, 8);
  int32_t peaks[8] = {};
  for (int done = 0; done < n; done += kLevelChunk) {
    const int len = std::min(kLevelChunk, n - done);
    float gains[kLevelChunk];
    for (int k = 0; k < len; ++k) {
      gains[k] = (gain - mAudio.mLastReceiveGain) * static_cast<float>(done + k + 1) / static_cast<float>(n) + mAudio.mLastReceiveGain;
    }
    // A fade that has arrived stays where it is: 1 + step is lowered to 1,
    // 0 - step raised to 0, so the frame-by-frame steps can be skipped.
    if (mAudio.mOutputFade != (active ? 1.0f : 0.0f)) {
      for (int k = 0; k < len; ++k) {
        mAudio.mOutputFade = active ? std::min(mAudio.mOutputFade + step, 1.0f) : std::max(mAudio.mOutputFade - step, 0.0f);
        gains[k] *= mAudio.mOutputFade;
      }
    } else {
      for (int k = 0; k < len; ++k) gains[k] *= mAudio.mOutputFade;
    }
    for (int c = 0; c < nOut; ++c) {
      double* out = outputs[c] + done;
      if (c < metered) {
        peaks[c] = ScaleAndMeter(out, gains, static_cast<size_t>(len), peaks[c]);
      } else {
        Scale(out, gains, static_cast<size_t>(len));
      }
    }
  }
  mAudio.mLastReceiveGain = gain;
  for (int c = 0; c < 8; ++c) RaisePeak(mShared.mReceivePeaks[static_cast<size_t>(c)], PeakFromBits(peaks[c]));

  if (!active && mAudio.mOutputFade <= 0.0f) mAudio.mReceiveActive = false;
}

}  // namespace osmivane
