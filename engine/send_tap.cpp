#include "engine/send_tap.h"

#include <algorithm>
#include <array>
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

// Peak bits that show a NaN are taken again, passing over it; samples is one
// channel of a run of pairs (every other float).
int32_t WithoutNaN(int32_t bits, const float* samples, size_t len) {
  if (bits <= kInfinityBits) return bits;
  bits = 0;
  for (size_t k = 0; k < len; ++k) bits = std::max(bits, MagnitudeBits(samples[2 * k]));
  return bits;
}

// Channels a and b (the two halves of one ring word) of a chunk, scaled by
// their gains into pairs (a, b frame by frame). Raises both peaks' bits.
void ScalePair(const double* __restrict a, const double* __restrict b, const float* __restrict gains,
               float* __restrict pairs, size_t len, int32_t& peakA, int32_t& peakB) {
  int32_t bitsA = 0;
  int32_t bitsB = 0;
  for (size_t k = 0; k < len; ++k) {
    const float sampleA = gains[k] * static_cast<float>(a[k]);
    const float sampleB = gains[k] * static_cast<float>(b[k]);
    pairs[2 * k] = sampleA;
    pairs[2 * k + 1] = sampleB;
    bitsA = std::max(bitsA, AbsBits(sampleA));
    bitsB = std::max(bitsB, AbsBits(sampleB));
  }
  peakA = std::max(peakA, WithoutNaN(bitsA, pairs, len));
  peakB = std::max(peakB, WithoutNaN(bitsB, pairs + 1, len));
}

// The last channel of an odd count: its pairs carry 0 as the other half.
void ScaleLoneChannel(const double* __restrict in, const float* __restrict gains, float* __restrict pairs,
                      size_t len, int32_t& peak) {
  int32_t bits = 0;
  for (size_t k = 0; k < len; ++k) {
    const float sample = gains[k] * static_cast<float>(in[k]);
    pairs[2 * k] = sample;
    pairs[2 * k + 1] = 0.0f;
    bits = std::max(bits, AbsBits(sample));
  }
  peak = std::max(peak, WithoutNaN(bits, pairs, len));
}

// A chunk's frames as channel pairs, one run of kChunk pairs per ring word.
struct ChunkPairs {
  alignas(16) float runs[AudioRing::kChannels / 2][2 * kChunk];
  std::array<const float*, AudioRing::kChannels / 2> Runs() const { return {runs[0], runs[1], runs[2], runs[3]}; }
};

// Scales frames [done, done + len) of the first ch inputs into channel pairs
// and raises the local peaks.
void ScaleChunk(const double* const* inputs, int ch, int done, int len, const Ramp& ramp, ChunkPairs& out,
                int32_t* peaks) {
  alignas(16) float gains[kChunk];
  for (int k = 0; k < len; ++k) gains[k] = ramp.At(done + k);
  const size_t n = static_cast<size_t>(len);
  int c = 0;
  for (; c + 1 < ch; c += 2) {
    ScalePair(inputs[c] + done, inputs[c + 1] + done, gains, out.runs[c / 2], n, peaks[c], peaks[c + 1]);
  }
  if (c < ch) ScaleLoneChannel(inputs[c] + done, gains, out.runs[c / 2], n, peaks[c]);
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

  int32_t peaks[AudioRing::kChannels] = {};
  const uint64_t w = ring->BeginWrite(static_cast<uint64_t>(n));
  const Ramp ramp{mLastGain, gain - mLastGain, static_cast<float>(n)};
  for (int done = 0; done < n; done += kChunk) {
    const int len = std::min(kChunk, n - done);
    ChunkPairs pairs;
    ScaleChunk(inputs, ch, done, len, ramp, pairs, peaks);
    ring->StorePairs(w + static_cast<uint64_t>(done), pairs.Runs(), ch, static_cast<uint64_t>(len));
  }
  ring->CommitWrite(w + static_cast<uint64_t>(n));
  mLastGain = gain;

  for (int c = 0; c < ch; ++c) RaisePeak(mPeaks[c], PeakFromBits(peaks[c]));
}

}  // namespace osmivane
