#include "transport/srt/resample/rational_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "transport/srt/resample/bessel_i0.h"
#include "transport/srt/resample/fir_kernels.h"

namespace osmivane::srt {
namespace {

constexpr int kBaseTaps = 64;
constexpr double kKaiserBeta = 8.6;
constexpr double kCutoffShare = 0.45;

uint64_t RingSizeFor(int taps) {
  uint64_t size = 2;
  while (size < static_cast<uint64_t>(taps)) size <<= 1;
  return size;
}

}  // namespace

bool RationalResampler::Configure(int inputRate, int outputRate, int channels) {
  mChannels = std::clamp(channels, 1, 8);
  // A rate of 0 would make M = 0 and the output loop endless; no real host or
  // stream runs outside this range.
  mRefused = inputRate < kMinRate || inputRate > kMaxRate || outputRate < kMinRate ||
             outputRate > kMaxRate;
  const int g = mRefused ? 1 : std::gcd(inputRate, outputRate);
  mL = mRefused ? 1 : outputRate / g;
  mM = mRefused ? 1 : inputRate / g;
  mPassThrough = mL == mM;
  mTapsPerPhase = kBaseTaps * std::max(1, (mM + mL - 1) / mL);
  mRingSize = RingSizeFor(mTapsPerPhase);
  mInputCount = 0;
  mOutputPosition = 0;
  mHistory.assign(2 * mRingSize * mChannels, 0.0f);
  if (!mPassThrough) ComputeTable(inputRate, outputRate);
  return !mRefused;
}

void RationalResampler::ComputeTable(int inputRate, int outputRate) {
  const int n = mL * mTapsPerPhase;
  const double centre = (n - 1) / 2.0;
  const double fc = std::min(inputRate, outputRate) * kCutoffShare / (double(mL) * inputRate);
  const double i0Beta = BesselI0(kKaiserBeta);
  std::vector<double> h(n);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = i - centre;
    const double sinc = x == 0.0 ? 2.0 * fc : std::sin(2.0 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
    const double r = x / (centre + 1.0);  // A + 1: the window stays above zero at the ends
    const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
    h[i] = sinc * window;
    sum += h[i];
  }
  // Tap j of phase p meets the sample j frames before the newest; each row
  // is stored oldest sample's tap first, so that the inner product walks the
  // row and the history forward together.
  mTable.resize(static_cast<size_t>(n));
  for (int p = 0; p < mL; ++p) {
    float* row = mTable.data() + static_cast<size_t>(p) * mTapsPerPhase;
    for (int j = 0; j < mTapsPerPhase; ++j) {
      row[mTapsPerPhase - 1 - j] = static_cast<float>(h[static_cast<size_t>(j) * mL + p] * mL / sum);
    }
  }
}

void RationalResampler::Process(const float* input, size_t stride, int frames, PcmFrameSink& out) {
  if (frames < 1 || mRefused) return;
  if (mPassThrough) {
    float frame[8];
    for (int f = 0; f < frames; ++f) {
      for (int ch = 0; ch < mChannels; ++ch) frame[ch] = input[ch * stride + f];
      out.WritePcmFrame(frame, mChannels);
    }
    return;
  }
  const uint64_t mask = mRingSize - 1;
  const uint64_t L = static_cast<uint64_t>(mL);
  const size_t span = 2 * mRingSize;  // each channel's ring is stored twice over
  const FirKernels::Dot filter = mKernels->dot[mChannels - 1];
  for (int f = 0; f < frames; ++f) {
    const uint64_t slot = mInputCount & mask;
    for (int ch = 0; ch < mChannels; ++ch) {
      const float v = input[ch * stride + f];
      mHistory[ch * span + slot] = v;
      mHistory[ch * span + slot + mRingSize] = v;
    }
    // The newest sample sits at slot + ring size; the window of taps
    // samples ending there never wraps, thanks to the second copy of the ring.
    const float* oldest = mHistory.data() + slot + mRingSize + 1 - mTapsPerPhase;
    while (mOutputPosition < L * (mInputCount + 1)) {
      const float* row = mTable.data() + (mOutputPosition % L) * mTapsPerPhase;
      float acc[8];
      filter(row, oldest, span, mTapsPerPhase, acc);
      out.WritePcmFrame(acc, mChannels);
      mOutputPosition += static_cast<uint64_t>(mM);
    }
    ++mInputCount;
  }
}

}  // namespace osmivane::srt
