/*
 * Converts planar audio by the fixed ratio L/M with a polyphase filter. Configure reduces the two
 * rates to L and M, clears the history and builds the table; Process then stores each input frame
 * in one ring per channel and hands the sink each output frame that falls due. The input count and
 * output position carry over between calls, so block borders leave no seam. After a refused
 * Configure, Process emits nothing.
 */
#include "transport/srt/rational_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace osmivane::srt {
namespace {

constexpr int kBaseTaps = 64;
constexpr double kKaiserBeta = 8.6;
constexpr double kCutoffShare = 0.45;

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double z) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 63; ++k) {
    const double q = z / (2.0 * k);
    term *= q * q;
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

// A power of two, so that Process can wrap indices with a mask: 128 taps give 128, 192 give 256.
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
  // M / L rounded up, so the filter lengthens when downsampling: 48000 to 44100 has L = 147 and M
  // = 160, a factor of 2 and 128 taps.
  mTapsPerPhase = kBaseTaps * std::max(1, (mM + mL - 1) / mL);
  mRingSize = RingSizeFor(mTapsPerPhase);
  mInputCount = 0;
  mOutputPosition = 0;
  mHistory.assign(mRingSize * mChannels, 0.0f);
  if (!mPassThrough) ComputeTable(inputRate, outputRate);
  return !mRefused;
}

void RationalResampler::ComputeTable(int inputRate, int outputRate) {
  const int n = mL * mTapsPerPhase;
  const double centre = (n - 1) / 2.0;
  // In cycles per sample of the L-times upsampled signal, the grid on which the prototype filter
  // is laid out.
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
      // Row p takes every L-th coefficient from p on. Each row holds only 1/L of the taps, so the
      // factor L brings its gain back to about 1.
      mTable[static_cast<size_t>(p) * mTapsPerPhase + j] =
          static_cast<float>(h[static_cast<size_t>(j) * mL + p] * mL / sum);
    }
  }
}

void RationalResampler::Process(const float* input, size_t stride, int frames, PcmFrameSink& out) {
  if (frames < 1 || mRefused) return;
  float frame[8];
  if (mPassThrough) {
    for (int f = 0; f < frames; ++f) {
      for (int ch = 0; ch < mChannels; ++ch) frame[ch] = input[ch * stride + f];
      out.WritePcmFrame(frame, mChannels);
    }
    return;
  }
  const uint64_t mask = mRingSize - 1;
  const uint64_t L = static_cast<uint64_t>(mL);
  for (int f = 0; f < frames; ++f) {
    for (int ch = 0; ch < mChannels; ++ch) {
      mHistory[ch * mRingSize + (mInputCount & mask)] = input[ch * stride + f];
    }
    // Positions count in steps of 1/L input frame. With L = 160 and M = 147, the first input
    // yields outputs at 0 and 147, the second (limit 320) only the one at 294.
    while (mOutputPosition < L * (mInputCount + 1)) {
      const float* row = mTable.data() + (mOutputPosition % L) * mTapsPerPhase;
      for (int ch = 0; ch < mChannels; ++ch) {
        const float* ring = mHistory.data() + ch * mRingSize;
        float acc = 0.0f;
        // The newest sample meets row[0]. Indices before the first input land on slots still
        // holding Configure's zeros.
        for (int t = 0; t < mTapsPerPhase; ++t) acc += ring[(mInputCount - t) & mask] * row[t];
        frame[ch] = acc;
      }
      out.WritePcmFrame(frame, mChannels);
      mOutputPosition += static_cast<uint64_t>(mM);
    }
    ++mInputCount;
  }
}

}  // namespace osmivane::srt
