#include "transport/srt/resample/adaptive_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transport/srt/resample/bessel_i0.h"

namespace osmivane::srt {
namespace {

constexpr double kKaiserBeta = 8.6;
constexpr double kCutoffShare = 0.45;

// The per-output loops touch only the owner thread's own arrays, so a race
// detector has nothing to find in them; instrumented, they would cost the
// receivers their real-time pace under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
#define OSMIVANE_OWNER_THREAD_ONLY __attribute__((no_sanitize("thread")))
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSMIVANE_OWNER_THREAD_ONLY __attribute__((no_sanitize("thread")))
#endif
#endif
#ifndef OSMIVANE_OWNER_THREAD_ONLY
#define OSMIVANE_OWNER_THREAD_ONLY
#endif

// Sums history x row for C channels side by side (their additions overlap;
// each channel keeps its own k order), over taps samples of each channel's
// ring from index `first`, which may wrap once at `size`.
template <int C>
OSMIVANE_OWNER_THREAD_ONLY void FilterFrame(const float* row, int taps, const float* history, int64_t size, int64_t first, float* y) {
  float sum[C] = {};
  const int64_t beforeWrap = std::min<int64_t>(taps, size - first);
  for (int64_t k = 0; k < beforeWrap; ++k) {
    for (int c = 0; c < C; ++c) sum[c] += history[c * size + first + k] * row[k];
  }
  for (int64_t k = beforeWrap; k < taps; ++k) {
    for (int c = 0; c < C; ++c) sum[c] += history[c * size + first + k - size] * row[k];
  }
  for (int c = 0; c < C; ++c) y[c] = sum[c];
}

using FilterFn = void (*)(const float*, int, const float*, int64_t, int64_t, float*);
constexpr FilterFn kFilters[8] = {FilterFrame<1>, FilterFrame<2>, FilterFrame<3>, FilterFrame<4>,
                                  FilterFrame<5>, FilterFrame<6>, FilterFrame<7>, FilterFrame<8>};

int64_t HistorySizeFor(int taps) {
  int64_t size = 1;
  while (size < 2 * static_cast<int64_t>(taps)) size <<= 1;
  return size;
}

}  // namespace

void AdaptiveResampler::Configure(double sourceRate, double hostRate, int channels) {
  mChannels = std::clamp(channels, 1, AudioRing::kChannels);
  mRatio = sourceRate / hostRate;
  mStep = mRatio;
  // Downsampling by more than 1 lowers the cut-off in input samples by the
  // ratio; the filter grows with it to keep the same transition band.
  mTaps = kBaseTaps * std::max(1, static_cast<int>(std::ceil(mRatio - 1e-9)));
  mHalf = mTaps / 2;
  mHistorySize = HistorySizeFor(mTaps);
  mHistory.assign(static_cast<size_t>(mChannels * mHistorySize), 0.0f);
  mWritten = 0;
  mPosition = 0;
  mFraction = 0;
  mOutputCount = 0;
  BuildTable(kCutoffShare * std::min(1.0, 1.0 / mRatio));
  mRow.assign(static_cast<size_t>(mTaps), 0.0f);
}

void AdaptiveResampler::BuildTable(double fc) {
  const double i0Beta = BesselI0(kKaiserBeta);
  mTable.resize(static_cast<size_t>(kPhases + 1) * mTaps);
  std::vector<double> coeff(static_cast<size_t>(mTaps));
  for (int r = 0; r <= kPhases; ++r) {
    const double p = static_cast<double>(r) / kPhases;
    double sum = 0;
    for (int k = 0; k < mTaps; ++k) {
      // Distance in input samples from the output instant to tap k's sample.
      const double t = k - mHalf + 1 - p;
      const double s = t == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * t) / (std::numbers::pi * t);
      const double u = t / mHalf;
      const double w = std::abs(u) >= 1 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1 - u * u)) / i0Beta;
      coeff[k] = s * w;
      sum += coeff[k];
    }
    // Unit gain at 0 Hz in every phase.
    float* row = mTable.data() + static_cast<size_t>(r) * mTaps;
    for (int k = 0; k < mTaps; ++k) row[k] = static_cast<float>(coeff[k] / sum);
  }
}

OSMIVANE_OWNER_THREAD_ONLY void AdaptiveResampler::InterpolateRow() {
  const double x = mFraction * kPhases;
  const int q = std::min(static_cast<int>(x), kPhases - 1);
  const float f = static_cast<float>(x - q);
  const float* a = TableRow(q);
  const float* b = TableRow(q + 1);
  for (int k = 0; k < mTaps; ++k) mRow[k] = a[k] + (b[k] - a[k]) * f;
}

void AdaptiveResampler::GatherOutput(const Sink& sink) {
  const int64_t first = (mPosition - mHalf + 1) & (mHistorySize - 1);
  float y[AudioRing::kChannels];
  kFilters[mChannels - 1](mRow.data(), mTaps, mHistory.data(), mHistorySize, first, y);
  float* out = mOutput[mOutputCount];
  const int stored = std::clamp(sink.channels, 1, mChannels);
  for (int c = 0; c < stored; ++c) out[c] = y[c];
  if (mChannels == 1) out[1] = y[0];
  if (++mOutputCount == kOutputBlock) WriteToRing(*sink.ring);
}

void AdaptiveResampler::Process(const float* input, size_t stride, int frames, const Sink& sink) {
  const int64_t mask = mHistorySize - 1;
  for (int i = 0; i < frames; ++i) {
    const int64_t slot = mWritten & mask;
    for (int c = 0; c < mChannels; ++c) mHistory[c * mHistorySize + slot] = input[c * stride + i];
    ++mWritten;
    // The last tap's sample is present: the output at position + fraction
    // can be computed.
    while (mPosition + mHalf < mWritten) {
      InterpolateRow();
      GatherOutput(sink);
      const double v = mStep + mFraction;
      const double whole = std::floor(v);
      mPosition += static_cast<int64_t>(whole);
      mFraction = v - whole;
    }
  }
}

void AdaptiveResampler::WriteToRing(AudioRing& ring) {
  if (mOutputCount == 0) return;
  const uint64_t n = static_cast<uint64_t>(mOutputCount);
  const uint64_t w = ring.BeginWrite(n);
  // Mono has been doubled into channel 1; the ring stores 0 in the channels beyond.
  const int carried = std::max(2, mChannels);
  ring.StoreFrames(w, &mOutput[0][0], AudioRing::kChannels, carried, n);
  ring.CommitWrite(w + n);
  mOutputCount = 0;
}

void AdaptiveResampler::Feed(const float* input, size_t stride, int frames, double sourceRate, int channels,
                             const PlayoutState& playout, AudioRing& ring) {
  const double hostRate = playout.hostRate.load(std::memory_order_relaxed);
  const int resetCount = playout.resetCount.load(std::memory_order_relaxed);
  if (!(hostRate > 0) || !IsPlayableSourceRate(sourceRate) || frames <= 0 || input == nullptr) return;
  if (sourceRate / hostRate > kMaxDownsampleRatio) return;
  const int ch = std::clamp(channels, 1, AudioRing::kChannels);
  if (!mConfigured || resetCount != mLastResetCount || sourceRate != mLastSourceRate || ch != mChannels) {
    Configure(sourceRate, hostRate, ch);
    mLastResetCount = resetCount;
    mLastSourceRate = sourceRate;
    mConfigured = true;
  }
  mStep = mRatio * (1 + playout.trim.load(std::memory_order_relaxed));
  Process(input, stride, frames, {mChannels, &ring});
  WriteToRing(ring);
}

}  // namespace osmivane::srt
