// Osmivane::RenderReceive: the receive playout as the plug-in drives it, once
// per host block on the audio thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/channel_selection.h"
#include "engine/cpu_versions.h"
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

// Scales and raises the peak by the largest magnitude, taken as float; two
// samples at a time, four into each lane set of the peak (a float maximum
// that passes over NaN, see engine/peak_meter.h).
// Raises the peak by the largest magnitude of the samples, taken as float,
// kLanes at a time; when `gains` is not null, first scales each sample by its
// gain. The vectors and the NaN rule: see engine/peak_meter.h.
template <int kLanes>
[[gnu::always_inline]] inline float MeterIn(double* __restrict out, const float* __restrict gains, size_t n,
                                            float peak) {
  using Floats = typename PeakLanes<kLanes>::Floats;
  using Doubles = typename PeakLanes<kLanes>::Doubles;
  using Half = typename PeakLanes<kLanes>::HalfDoubles;
  Floats lanes = {};
  size_t k = 0;
  if (gains == nullptr) {
    for (; k + kLanes <= n; k += kLanes) {
      Doubles samples;
      std::memcpy(&samples, out + k, sizeof samples);
      RaiseLanes<kLanes>(lanes, __builtin_convertvector(samples, Floats));
    }
  }
  for (; gains != nullptr && k + kLanes <= n; k += kLanes) {
    // Two halves, each loaded, scaled and stored as it is: one wide vector
    // of doubles would pass through the stack in the baseline build.
    Half low, high;
    std::memcpy(&low, out + k, sizeof low);
    std::memcpy(&high, out + k + kLanes / 2, sizeof high);
    Floats g;
    std::memcpy(&g, gains + k, sizeof g);
    const Doubles wide = __builtin_convertvector(g, Doubles);
    if constexpr (kLanes == 8) {
      low *= __builtin_shufflevector(wide, wide, 0, 1, 2, 3);
      high *= __builtin_shufflevector(wide, wide, 4, 5, 6, 7);
    } else {
      static_assert(kLanes == 4);
      low *= __builtin_shufflevector(wide, wide, 0, 1);
      high *= __builtin_shufflevector(wide, wide, 2, 3);
    }
    std::memcpy(out + k, &low, sizeof low);
    std::memcpy(out + k + kLanes / 2, &high, sizeof high);
    Doubles scaled;
    if constexpr (kLanes == 8) {
      scaled = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
      scaled = __builtin_shufflevector(low, high, 0, 1, 2, 3);
    }
    const Floats samples = __builtin_convertvector(scaled, Floats);
    RaiseLanes<kLanes>(lanes, samples);
  }
  float largest = LargestLane<kLanes>(lanes);
  for (; k < n; ++k) {
    if (gains != nullptr) out[k] *= gains[k];
    largest = RaiseSample(largest, static_cast<float>(out[k]));
  }
  return peak < largest ? largest : peak;
}

}  // namespace

// The two versions have external linkage: the compiler dispatches to
// them, and would otherwise warn that the baseline one is never called.
namespace meter_loops {

OSMIVANE_BASELINE_VERSION float ScaleAndMeter(double* out, const float* gains, size_t n, float peak) {
  return MeterIn<4>(out, gains, n, peak);
}
#if OSMIVANE_CPU_VERSIONS
OSMIVANE_AVX2_VERSION float ScaleAndMeter(double* out, const float* gains, size_t n, float peak) {
  return MeterIn<8>(out, gains, n, peak);
}
#endif

}  // namespace meter_loops

namespace {

using meter_loops::ScaleAndMeter;

// The same without scaling, for blocks at unity gain.
float Meter(double* out, size_t n, float peak) { return ScaleAndMeter(out, nullptr, n, peak); }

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

  // Blocks without an arrival (most of them) need no time.
  mPlayout.BeginBlock(ring, ring.Arrivals().Pending() ? ArrivalLog::Now() : 0, n);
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
  float peaks[8] = {};
  for (int done = 0; done < n; done += kLevelChunk) {
    const int len = std::min(kLevelChunk, n - done);
    float gains[kLevelChunk];
    // A level that does not move (the usual block) is the same value for
    // every frame, which the formula gives too: 0 x anything + last.
    if (gain == mAudio.mLastReceiveGain) {
      std::fill(gains, gains + len, gain);
    } else {
      for (int k = 0; k < len; ++k) {
        gains[k] = (gain - mAudio.mLastReceiveGain) * static_cast<float>(done + k + 1) / static_cast<float>(n) + mAudio.mLastReceiveGain;
      }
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
    // At unity (the level at 0 dB and not moving, the fade arrived at 1)
    // every gain is 1 and the scaling changes nothing: only the meters read.
    const bool unity = gain == 1.0f && mAudio.mLastReceiveGain == 1.0f && mAudio.mOutputFade == 1.0f && active;
    for (int c = 0; c < nOut; ++c) {
      double* out = outputs[c] + done;
      if (unity) {
        if (c < metered) peaks[c] = Meter(out, static_cast<size_t>(len), peaks[c]);
      } else if (c < metered) {
        peaks[c] = ScaleAndMeter(out, gains, static_cast<size_t>(len), peaks[c]);
      } else {
        Scale(out, gains, static_cast<size_t>(len));
      }
    }
  }
  mAudio.mLastReceiveGain = gain;
  for (int c = 0; c < 8; ++c) RaisePeak(mShared.mReceivePeaks[static_cast<size_t>(c)], peaks[c]);

  if (!active && mAudio.mOutputFade <= 0.0f) mAudio.mReceiveActive = false;
}

}  // namespace osmivane
