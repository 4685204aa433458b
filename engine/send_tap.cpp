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

// Peak bits that show a NaN are taken again, passing over it.
int32_t WithoutNaN(int32_t bits, const float* samples, size_t len) {
  if (bits <= kInfinityBits) return bits;
  bits = 0;
  for (size_t k = 0; k < len; ++k) bits = std::max(bits, MagnitudeBits(samples[k * AudioRing::kChannels]));
  return bits;
}

// Channels a and b (neighbours in one ring word) of a chunk, scaled by their
// gains into the first two floats of each 8-channel frame of out; the pair is
// stored as one 8-byte piece per frame. Raises both peaks' bits.
void ScalePair(const double* __restrict a, const double* __restrict b, const float* __restrict gains,
               float* __restrict out, size_t len, int32_t& peakA, int32_t& peakB) {
  int32_t bitsA = 0;
  int32_t bitsB = 0;
  for (size_t k = 0; k < len; ++k) {
    const float sampleA = gains[k] * static_cast<float>(a[k]);
    const float sampleB = gains[k] * static_cast<float>(b[k]);
    out[k * AudioRing::kChannels] = sampleA;
    out[k * AudioRing::kChannels + 1] = sampleB;
    bitsA = std::max(bitsA, AbsBits(sampleA));
    bitsB = std::max(bitsB, AbsBits(sampleB));
  }
  peakA = std::max(peakA, WithoutNaN(bitsA, out, len));
  peakB = std::max(peakB, WithoutNaN(bitsB, out + 1, len));
}

// A channel without a neighbour: the last one of an odd count.
void ScaleChannel(const double* __restrict in, const float* __restrict gains, float* __restrict out, size_t len,
                  int32_t& peak) {
  int32_t bits = 0;
  for (size_t k = 0; k < len; ++k) {
    const float sample = gains[k] * static_cast<float>(in[k]);
    out[k * AudioRing::kChannels] = sample;
    bits = std::max(bits, AbsBits(sample));
  }
  peak = std::max(peak, WithoutNaN(bits, out, len));
}

// Scales frames [done, done + len) of the first ch inputs into 8-channel
// frames (channels from ch on are not touched) and raises the local peaks.
void ScaleChunk(const double* const* inputs, int ch, int done, int len, const Ramp& ramp, float* frames,
                int32_t* peaks) {
  alignas(16) float gains[kChunk];
  for (int k = 0; k < len; ++k) gains[k] = ramp.At(done + k);
  const size_t n = static_cast<size_t>(len);
  int c = 0;
  for (; c + 1 < ch; c += 2) ScalePair(inputs[c] + done, inputs[c + 1] + done, gains, frames + c, n, peaks[c], peaks[c + 1]);
  if (c < ch) ScaleChannel(inputs[c] + done, gains, frames + c, n, peaks[c]);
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
