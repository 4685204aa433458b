#include "engine/send_tap.h"

#include <algorithm>
#include <cstdint>

namespace osmivane {
namespace {

// Frames scaled per pass: the block is taken in chunks so that the gains and
// the scaled frames stay in a small buffer on the stack.
constexpr int kChunk = 64;

// g(i) = (gain - last gain) x (i + 1) / n + last gain, in float, exactly as
// written: the same value for frame i whichever chunk it falls in.
struct Ramp {
  float last;
  float delta;
  float count;
  float At(int i) const { return delta * static_cast<float>(i + 1) / count + last; }
};

// One channel of a chunk: samples scaled by their gains into every 8th float
// of out. Returns the peak's bits raised by the chunk.
int32_t ScaleChannel(const double* __restrict in, const float* __restrict gains, float* __restrict out,
                      size_t len, int32_t peak) {
  for (size_t k = 0; k < len; ++k) {
    const float sample = gains[k] * static_cast<float>(in[k]);
    out[k * AudioRing::kChannels] = sample;
    peak = std::max(peak, MagnitudeBits(sample));
  }
  return peak;
}

// Scales frames [done, done + len) of the first ch inputs into 8-channel
// frames (channels from ch on are not touched) and raises the local peaks.
void ScaleChunk(const double* const* inputs, int ch, int done, int len, const Ramp& ramp, float* frames,
                int32_t* peaks) {
  alignas(16) float gains[kChunk];
  for (int k = 0; k < len; ++k) gains[k] = ramp.At(done + k);
  for (int c = 0; c < ch; ++c) {
    peaks[c] = ScaleChannel(inputs[c] + done, gains, frames + c, static_cast<size_t>(len), peaks[c]);
  }
}

}  // namespace

void SendTap::Enable() {
  if (!mRing) {
    mRing = std::make_unique<AudioRing>();
    mPublishedRing.store(mRing.get(), std::memory_order_release);
  }
  mEnabled.store(true, std::memory_order_release);
}

void SendTap::Write(const double* const* inputs, int channels, int n, float gain) {
  if (!mEnabled.load(std::memory_order_acquire) || n <= 0 || channels <= 0) {
    mPrimed = false;
    return;
  }
  AudioRing* ring = mPublishedRing.load(std::memory_order_acquire);
  if (ring == nullptr) return;

  const int ch = channels < AudioRing::kChannels ? channels : AudioRing::kChannels;
  mChannels.store(ch, std::memory_order_relaxed);
  if (!mPrimed) {
    mLastGain = gain;
    mPrimed = true;
  }

  int32_t peaks[AudioRing::kChannels] = {};
  const uint64_t w = ring->BeginWrite(static_cast<uint64_t>(n));
  const Ramp ramp{mLastGain, gain - mLastGain, static_cast<float>(n)};
  for (int done = 0; done < n; done += kChunk) {
    const int len = std::min(kChunk, n - done);
    alignas(16) float frames[kChunk * AudioRing::kChannels];
    ScaleChunk(inputs, ch, done, len, ramp, frames, peaks);
    ring->StoreFrames(w + static_cast<uint64_t>(done), frames, AudioRing::kChannels, ch, static_cast<uint64_t>(len));
  }
  ring->CommitWrite(w + static_cast<uint64_t>(n));
  mLastGain = gain;

  for (int c = 0; c < ch; ++c) RaisePeak(mPeaks[c], PeakFromBits(peaks[c]));
}

}  // namespace osmivane
