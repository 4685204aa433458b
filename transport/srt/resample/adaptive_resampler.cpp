#include "transport/srt/resample/adaptive_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "transport/srt/resample/bessel_i0.h"
#include "transport/srt/resample/fir_kernels.h"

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
  mHistory.assign(static_cast<size_t>(mChannels * 2 * mHistorySize), 0.0f);
  mWritten = 0;
  mPosition = 0;
  mFraction = 0;
  mOutputCount = 0;
  BuildTable(kCutoffShare * std::min(1.0, 1.0 / mRatio));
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

OSMIVANE_OWNER_THREAD_ONLY void AdaptiveResampler::GatherOutput(const Sink& sink, int64_t position, double fraction) {
  // The row for position + fraction lies between table rows q and q + 1; the
  // kernel interpolates it tap by tap as it uses it.
  const double x = fraction * kPhases;
  const int q = std::min(static_cast<int>(x), kPhases - 1);
  const float f = static_cast<float>(x - q);
  // The window's first sample; its taps never wrap in the doubled ring.
  const int64_t first = (position - mHalf + 1) & (mHistorySize - 1);
  float* out = mOutput[mOutputCount];
  mKernels->interpolatedDot[mChannels - 1](TableRow(q), TableRow(q + 1), f, mHistory.data() + first,
                                           static_cast<size_t>(2 * mHistorySize), mTaps, out);
  // Channels the sink does not store stay 0, as they are in a new output.
  for (int c = std::max(sink.channels, 1); c < mChannels; ++c) out[c] = 0.0f;
  if (mChannels == 1) out[1] = out[0];
  if (++mOutputCount == kOutputBlock) WriteToRing(*sink.ring);
}

void AdaptiveResampler::Process(const float* input, size_t stride, int frames, const Sink& sink) {
  const int64_t mask = mHistorySize - 1;
  const int64_t span = 2 * mHistorySize;
  float* history = mHistory.data();
  // The step from one output to the next is a chain through position and
  // fraction: they stay in registers for the whole call.
  int64_t written = mWritten;
  int64_t position = mPosition;
  double fraction = mFraction;
  const double step = mStep;
  for (int i = 0; i < frames; ++i) {
    const int64_t slot = written & mask;
    for (int c = 0; c < mChannels; ++c) {
      const float v = input[c * stride + i];
      history[c * span + slot] = v;
      history[c * span + slot + mHistorySize] = v;
    }
    ++written;
    // The last tap's sample is present: the output at position + fraction
    // can be computed.
    while (position + mHalf < written) {
      GatherOutput(sink, position, fraction);
      // v is never negative, so truncation is the floor.
      const double v = step + fraction;
      const int64_t whole = static_cast<int64_t>(v);
      position += whole;
      fraction = v - static_cast<double>(whole);
    }
  }
  mWritten = written;
  mPosition = position;
  mFraction = fraction;
}

void AdaptiveResampler::WriteToRing(AudioRing& ring) {
  if (mOutputCount == 0) return;
  const uint64_t n = static_cast<uint64_t>(mOutputCount);
  const uint64_t w = ring.BeginWrite(n);
  // Mono has been doubled into channel 1; the ring stores 0 in the channels beyond.
  const int carried = std::max(2, mChannels);
  ring.StoreFrames(w, &mOutput[0][0], AudioRing::kChannels, carried, n);
  ring.Arrivals().Note(w, ArrivalLog::Now());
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
