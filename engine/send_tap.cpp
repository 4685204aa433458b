#include "engine/send_tap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/cpu_versions.h"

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

// kLanes inputs converted to float, as static_cast<float> converts each.
template <int kLanes>
[[gnu::always_inline]] inline void ToFloats(const double* in, typename PeakLanes<kLanes>::Floats& out) {
  typename PeakLanes<kLanes>::Doubles d;
  std::memcpy(&d, in, sizeof d);
  out = __builtin_convertvector(d, typename PeakLanes<kLanes>::Floats);
}

// Two channels' samples of kLanes frames, frame by frame (a0 b0 a1 b1 ...).
template <int kLanes>
[[gnu::always_inline]] inline void StoreInterleaved(float* out, const typename PeakLanes<kLanes>::Floats& a,
                                                    const typename PeakLanes<kLanes>::Floats& b) {
  using Floats = typename PeakLanes<kLanes>::Floats;
  Floats low, high;
  if constexpr (kLanes == 8) {
    low = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
    high = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
  } else {
    static_assert(kLanes == 4);
    low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  }
  std::memcpy(out, &low, sizeof low);
  std::memcpy(out + kLanes, &high, sizeof high);
}

// Channels a and b (the two halves of one ring word) of a chunk, scaled by
// their gains into pairs (a, b frame by frame), kLanes frames at a time: the
// samples are those of gains[k] x static_cast<float>(input[k]) exactly.
// Raises both peaks. b is null for the last channel of an odd count, whose
// pairs carry 0 as the other half.
template <int kLanes>
[[gnu::always_inline]] inline void ScaleInto(const double* __restrict a, const double* __restrict b,
                                             const float* __restrict gains, float* __restrict pairs, size_t len,
                                             float& peakA, float& peakB) {
  using Floats = typename PeakLanes<kLanes>::Floats;
  Floats lanesA = {};
  Floats lanesB = {};
  size_t k = 0;
  for (; k + kLanes <= len; k += kLanes) {
    Floats g, sampleA, sampleB = {};
    std::memcpy(&g, gains + k, sizeof g);
    ToFloats<kLanes>(a + k, sampleA);
    sampleA *= g;
    if (b != nullptr) {
      ToFloats<kLanes>(b + k, sampleB);
      sampleB *= g;
    }
    StoreInterleaved<kLanes>(pairs + 2 * k, sampleA, sampleB);
    RaiseLanes<kLanes>(lanesA, sampleA);
    RaiseLanes<kLanes>(lanesB, sampleB);
  }
  float pa = LargestLane<kLanes>(lanesA);
  float pb = LargestLane<kLanes>(lanesB);
  for (; k < len; ++k) {
    const float sampleA = gains[k] * static_cast<float>(a[k]);
    const float sampleB = b != nullptr ? gains[k] * static_cast<float>(b[k]) : 0.0f;
    pairs[2 * k] = sampleA;
    pairs[2 * k + 1] = sampleB;
    pa = RaiseSample(pa, sampleA);
    pb = RaiseSample(pb, sampleB);
  }
  peakA = peakA < pa ? pa : peakA;
  peakB = peakB < pb ? pb : peakB;
}

}  // namespace

// The two versions have external linkage: the compiler dispatches to
// them, and would otherwise warn that the baseline one is never called.
namespace tap_loops {

OSMIVANE_BASELINE_VERSION void ScalePair(const double* a, const double* b, const float* gains, float* pairs,
                                         size_t len, float& peakA, float& peakB) {
  ScaleInto<4>(a, b, gains, pairs, len, peakA, peakB);
}
#if OSMIVANE_CPU_VERSIONS
OSMIVANE_AVX2_VERSION void ScalePair(const double* a, const double* b, const float* gains, float* pairs,
                                     size_t len, float& peakA, float& peakB) {
  ScaleInto<8>(a, b, gains, pairs, len, peakA, peakB);
}
#endif

}  // namespace tap_loops

namespace {

using tap_loops::ScalePair;

// The last channel of an odd count.
void ScaleLoneChannel(const double* in, const float* gains, float* pairs, size_t len, float& peak) {
  float none = 0.0f;
  ScalePair(in, nullptr, gains, pairs, len, peak, none);
}

// A chunk's frames as channel pairs, one run of kChunk pairs per ring word.
struct ChunkPairs {
  alignas(16) float runs[AudioRing::kChannels / 2][2 * kChunk];
  std::array<const float*, AudioRing::kChannels / 2> Runs() const { return {runs[0], runs[1], runs[2], runs[3]}; }
};

// Scales frames [done, done + len) of the first ch inputs into channel pairs
// and raises the local peaks.
void ScaleChunk(const double* const* inputs, int ch, int done, int len, const Ramp& ramp, ChunkPairs& out,
                float* peaks) {
  alignas(16) float gains[kChunk];
  // A gain that does not move (the usual block) is the same value for every
  // frame, which the formula gives too: 0 x anything + last.
  if (ramp.delta == 0.0f) {
    std::fill(gains, gains + len, ramp.last);
  } else {
    for (int k = 0; k < len; ++k) gains[k] = ramp.At(done + k);
  }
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

  float peaks[AudioRing::kChannels] = {};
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

  for (int c = 0; c < ch; ++c) RaisePeak(mPeaks[c], peaks[c]);
}

}  // namespace osmivane
