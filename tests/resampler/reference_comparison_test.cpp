// Both resamplers against scalar references written from their definitions:
// the filter summed tap by tap in float, in the taps' order, one channel at a
// time, with the history as a plain ring. The resamplers split each sum into
// partial sums over vector lanes (and fuse the multiply and the add where the
// processor can), so their outputs differ from the references' by float
// rounding only. The bound: no output sample further than kBound from the
// reference's, for full-band noise of amplitude 0.5 (kBound = 2e-6, about
// -114 dBFS, under the filters' own noise floor of about -104 dB), and the
// same frame count. Every kernel set this processor runs is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <vector>

#include "transport/srt/resample/adaptive_resampler.h"
#include "transport/srt/resample/bessel_i0.h"
#include "transport/srt/resample/fir_kernels.h"
#include "transport/srt/resample/rational_resampler.h"

namespace osmivane::srt {
namespace {

constexpr double kBound = 2e-6;

std::vector<const FirKernels*> KernelSets() {
  std::vector<const FirKernels*> sets{&BaselineFirKernels()};
  if (WideFirKernels() != nullptr) sets.push_back(WideFirKernels());
  return sets;
}

// `channels` planar channels of uniform noise in [-0.5, 0.5).
std::vector<float> Noise(int channels, size_t frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> v(static_cast<size_t>(channels) * frames);
  for (float& s : v) s = sample(random);
  return v;
}

// ---- the adaptive resampler

// The output as it was computed before the inner loop was vectorised: the
// row interpolated into its own array, then each channel summed in k order.
// Reads the filter the resampler built (its table and sizes).
std::vector<float> AdaptiveReference(const AdaptiveResampler& r, const std::vector<float>& planar, size_t frames,
                                     double step) {
  const int channels = r.Channels(), taps = r.Taps(), half = r.Half();
  const int64_t size = r.HistorySize();
  std::vector<float> history(static_cast<size_t>(channels * size), 0.0f), row(static_cast<size_t>(taps));
  std::vector<float> out;
  int64_t written = 0, position = 0;
  double fraction = 0;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) history[c * size + (written & (size - 1))] = planar[c * frames + i];
    ++written;
    while (position + half < written) {
      const double x = fraction * AdaptiveResampler::kPhases;
      const int q = std::min(static_cast<int>(x), AdaptiveResampler::kPhases - 1);
      const float f = static_cast<float>(x - q);
      for (int k = 0; k < taps; ++k) row[k] = r.TableRow(q)[k] + (r.TableRow(q + 1)[k] - r.TableRow(q)[k]) * f;
      for (int c = 0; c < channels; ++c) {
        float y = 0.0f;
        for (int k = 0; k < taps; ++k) y += history[c * size + ((position - half + 1 + k) & (size - 1))] * row[k];
        out.push_back(y);
      }
      const double v = step + fraction;
      position += static_cast<int64_t>(std::floor(v));
      fraction = v - std::floor(v);
    }
  }
  return out;
}

struct AdaptiveCase {
  double source, host;
  int channels;
  double trim;
};

TEST(ReferenceComparison, AdaptiveResamplerMatchesTheScalarSumWithinTheBound) {
  const AdaptiveCase cases[] = {
      {44100, 48000, 2, 0.0},    {48000, 48000, 2, 0.0003}, {48000, 44100, 6, -0.001}, {96000, 48000, 8, 0.0},
      {44100, 48000, 1, 0.001},  {192000, 48000, 3, 0.0},   {8000, 48000, 5, 0.0002},  {48000, 44100, 8, 0.0},
      {88200, 48000, 4, 0.0},    {32000, 44100, 7, -0.0004},
  };
  for (const FirKernels* kernels : KernelSets()) {
    for (const AdaptiveCase& c : cases) {
      const size_t frames = static_cast<size_t>(c.source / 5);  // 200 ms
      const auto planar = Noise(c.channels, frames, static_cast<unsigned>(c.source) + c.channels);
      auto ring = std::make_unique<AudioRing>();
      PlayoutState playout;
      playout.hostRate = c.host;
      playout.trim = c.trim;
      AdaptiveResampler r;
      r.UseKernels(*kernels);
      for (size_t at = 0; at < frames; at += 480) {
        r.Feed(planar.data() + at, frames, static_cast<int>(std::min<size_t>(480, frames - at)), c.source, c.channels,
               playout, *ring);
      }
      const auto want = AdaptiveReference(r, planar, frames, r.Step());
      const uint64_t made = ring->WritePos();
      ASSERT_EQ(made * c.channels, want.size()) << kernels->name << " " << c.source << " -> " << c.host;
      std::vector<float> got(made * AudioRing::kChannels);
      ASSERT_TRUE(ring->CopyOut(0, made, got.data()));
      double worst = 0;
      for (uint64_t n = 0; n < made; ++n)
        for (int ch = 0; ch < c.channels; ++ch)
          worst = std::max(worst, std::fabs(double(got[n * AudioRing::kChannels + ch]) - want[n * c.channels + ch]));
      char worstText[32];
      std::snprintf(worstText, sizeof worstText, "%.2e", worst);
      RecordProperty(std::string(kernels->name) + "_" + std::to_string(int(c.source)) + "_" + std::to_string(c.channels),
                     worstText);
      EXPECT_LE(worst, kBound) << kernels->name << " " << c.source << " -> " << c.host << ", " << c.channels
                               << " channels, " << r.Taps() << " taps";
    }
  }
}

// ---- the rational resampler

struct Frames final : PcmFrameSink {
  void WritePcmFrame(const float* f, int c) override { samples.insert(samples.end(), f, f + c); }
  std::vector<float> samples;
};

// The filter and the output loop written from their definition: the
// prototype sinc under a Kaiser window, phase rows normalised by the sum, and
// each output summed with t ascending from the newest sample.
std::vector<float> RationalReference(int in, int out, int channels, const std::vector<float>& planar, size_t frames) {
  const int g = std::gcd(in, out), L = out / g, M = in / g;
  const int taps = 64 * std::max(1, (M + L - 1) / L);
  const int n = L * taps;
  const double centre = (n - 1) / 2.0, fc = std::min(in, out) * 0.45 / (double(L) * in);
  std::vector<double> h(n);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double x = i - centre;
    const double sinc = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
    const double r = x / (centre + 1);
    h[i] = sinc * BesselI0(8.6 * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(8.6);
    sum += h[i];
  }
  std::vector<float> table(n);
  for (int p = 0; p < L; ++p)
    for (int j = 0; j < taps; ++j) table[p * taps + j] = static_cast<float>(h[j * L + p] * L / sum);
  std::vector<std::vector<float>> history(channels);
  std::vector<float> result;
  uint64_t position = 0;
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) history[c].push_back(planar[c * frames + f]);
    while (position < uint64_t(L) * (f + 1)) {
      const float* row = table.data() + (position % L) * taps;
      for (int c = 0; c < channels; ++c) {
        float y = 0.0f;
        for (int t = 0; t < taps; ++t) y += (t <= int(f) ? history[c][f - t] : 0.0f) * row[t];
        result.push_back(y);
      }
      position += M;
    }
  }
  return result;
}

TEST(ReferenceComparison, RationalResamplerMatchesTheScalarSumWithinTheBound) {
  struct Case {
    int in, out, channels;
  };
  const Case cases[] = {{44100, 48000, 2}, {96000, 48000, 8}, {88200, 48000, 3}, {32000, 48000, 1},
                        {44100, 48000, 8}, {192000, 48000, 6}};
  for (const FirKernels* kernels : KernelSets()) {
    for (const Case& c : cases) {
      const size_t frames = static_cast<size_t>(c.in / 10);  // 100 ms
      const auto planar = Noise(c.channels, frames, static_cast<unsigned>(c.in) * 3 + c.channels);
      RationalResampler r;
      r.UseKernels(*kernels);
      ASSERT_TRUE(r.Configure(c.in, c.out, c.channels));
      Frames got;
      for (size_t at = 0; at < frames; at += 480)
        r.Process(planar.data() + at, frames, static_cast<int>(std::min<size_t>(480, frames - at)), got);
      const auto want = RationalReference(c.in, c.out, c.channels, planar, frames);
      ASSERT_EQ(got.samples.size(), want.size()) << kernels->name << " " << c.in;
      double worst = 0;
      for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::fabs(double(got.samples[k]) - want[k]));
      EXPECT_LE(worst, kBound) << kernels->name << " " << c.in << " -> " << c.out << ", " << c.channels << " channels";
    }
  }
}

// The kernels themselves on every channel count and a few lengths, against
// a sum in double precision: the error stays within float rounding of the
// sum of the terms' magnitudes.
TEST(ReferenceComparison, KernelsSumEveryChannelWithinRounding) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (const FirKernels* kernels : KernelSets()) {
    for (int taps : {32, 64, 128, 192, 320}) {
      const size_t span = static_cast<size_t>(taps) + 37;  // the windows start anywhere
      std::vector<float> a(taps), b(taps), history(8 * span);
      for (float& v : a) v = value(random);
      for (float& v : b) v = value(random);
      for (float& v : history) v = value(random);
      const float f = 0.3125f;
      for (int channels = 1; channels <= 8; ++channels) {
        float plain[8], interpolated[8];
        kernels->dot[channels - 1](a.data(), history.data() + 3, span, taps, plain);
        kernels->interpolatedDot[channels - 1](a.data(), b.data(), f, history.data() + 5, span, taps, interpolated);
        for (int c = 0; c < channels; ++c) {
          double want = 0, wantInterpolated = 0, magnitude = 0;
          for (int k = 0; k < taps; ++k) {
            want += double(a[k]) * history[c * span + 3 + k];
            const double coeff = double(a[k]) + (double(b[k]) - a[k]) * f;
            wantInterpolated += coeff * history[c * span + 5 + k];
            magnitude += std::fabs(coeff * history[c * span + 5 + k]) + std::fabs(double(a[k]) * history[c * span + 3 + k]);
          }
          const double bound = magnitude * 1e-6;
          EXPECT_NEAR(plain[c], want, bound) << kernels->name << " " << taps << " taps, channel " << c << " of " << channels;
          EXPECT_NEAR(interpolated[c], wantInterpolated, bound)
              << kernels->name << " " << taps << " taps, channel " << c << " of " << channels;
        }
      }
    }
  }
}

}  // namespace
}  // namespace osmivane::srt
