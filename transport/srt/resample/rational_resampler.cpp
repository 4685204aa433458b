#include "transport/srt/resample/rational_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "transport/srt/resample/bessel_i0.h"

namespace osmivane::srt {
namespace {

constexpr int kBaseTaps = 64;
constexpr double kKaiserBeta = 8.6;
constexpr double kCutoffShare = 0.45;

// One output frame of C channels: for each channel the sum over the taps of
// history x coefficient, t ascending from the newest sample. The channels run
// side by side so that their additions overlap; each keeps its own order.
template <int C>
void FilterFrame(const float* row, int taps, const float* newest, size_t span, float* acc) {
  float sum[C] = {};
  for (int t = 0; t < taps; ++t) {
    const float coeff = row[t];
    for (int ch = 0; ch < C; ++ch) sum[ch] += newest[ch * span - t] * coeff;
  }
  for (int ch = 0; ch < C; ++ch) acc[ch] = sum[ch];
}

using FilterFn = void (*)(const float*, int, const float*, size_t, float*);
constexpr FilterFn kFilters[8] = {FilterFrame<1>, FilterFrame<2>, FilterFrame<3>, FilterFrame<4>,
                                  FilterFrame<5>, FilterFrame<6>, FilterFrame<7>, FilterFrame<8>};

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
  mTable.resize(static_cast<size_t>(n));
  for (int p = 0; p < mL; ++p) {
    for (int j = 0; j < mTapsPerPhase; ++j) {
      mTable[static_cast<size_t>(p) * mTapsPerPhase + j] =
          static_cast<float>(h[static_cast<size_t>(j) * mL + p] * mL / sum);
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
  const FilterFn filter = kFilters[mChannels - 1];
  for (int f = 0; f < frames; ++f) {
    const uint64_t slot = mInputCount & mask;
    for (int ch = 0; ch < mChannels; ++ch) {
      const float v = input[ch * stride + f];
      mHistory[ch * span + slot] = v;
      mHistory[ch * span + slot + mRingSize] = v;
    }
    // The newest sample sits at `newest`; the taps run back from it without
    // wrapping, thanks to the second copy of the ring.
    const size_t newest = slot + mRingSize;
    while (mOutputPosition < L * (mInputCount + 1)) {
      const float* row = mTable.data() + (mOutputPosition % L) * mTapsPerPhase;
      float acc[8];
      filter(row, mTapsPerPhase, mHistory.data() + newest, span, acc);
      out.WritePcmFrame(acc, mChannels);
      mOutputPosition += static_cast<uint64_t>(mM);
    }
    ++mInputCount;
  }
}

}  // namespace osmivane::srt
