/*
 * Runs the rational resampler on synthetic planar signals and checks what reaches a collecting
 * sink: frame counts, DC level, impulse delay, tone level and alias rejection. A test calls
 * Configure with the two rates and a channel count, builds its input with Planar, then passes it
 * to Process, which hands interleaved frames to the sink. The resampler keeps its position between
 * Process calls, so tests that split the input reuse one object.
 */
#include "transport/srt/resample/rational_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/spectrum.h"

namespace osmivane::srt {
namespace {

// Gathers the interleaved output. The channel count comes from the latest frame, so At and Count
// hold only while the count stays the same for the sink's life.
struct Frames final : PcmFrameSink {
  void WritePcmFrame(const float* f, int c) override {
    channels = c;
    samples.insert(samples.end(), f, f + c);
  }
  // Before the first frame channels is 0, and the check avoids dividing by it.
  size_t Count() const { return channels ? samples.size() / channels : 0; }
  float At(size_t frame, int ch) const { return samples[frame * channels + ch]; }
  std::vector<float> samples;
  int channels = 0;
};

// Planar input of `channels` channels, `frames` long, channel c = f(c, i).
template <typename F>
std::vector<float> Planar(int channels, size_t frames, F f) {
  std::vector<float> v(channels * frames);
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < frames; ++i) v[c * frames + i] = static_cast<float>(f(c, i));
  return v;
}

TEST(RationalResampler, RatioAndTapsFollowTheRates) {
  struct Case {
    int in, out, L, M, taps;
    bool passThrough;
  };
  // L and M are the rates divided by their greatest common divisor: 44100 and 48000 share 300,
  // giving 160 / 147. Taps grow with M / L rounded up: 88200 to 48000 is 147 / 80, so 2 x 64 =
  // 128.
  const Case cases[] = {
      {44100, 48000, 160, 147, 64, false}, {96000, 48000, 1, 2, 128, false}, {88200, 48000, 80, 147, 128, false},
      {32000, 48000, 3, 2, 64, false},     {48000, 48000, 1, 1, 64, true},   {44100, 44100, 1, 1, 64, true},
      {192000, 48000, 1, 4, 256, false},   {384000, 48000, 1, 8, 512, false},
  };
  for (const Case& c : cases) {
    RationalResampler r;
    EXPECT_TRUE(r.Configure(c.in, c.out, 2));
    EXPECT_EQ(r.L(), c.L) << c.in;
    EXPECT_EQ(r.M(), c.M) << c.in;
    EXPECT_EQ(r.TapsPerPhase(), c.taps) << c.in;
    EXPECT_EQ(r.PassThrough(), c.passThrough) << c.in;
  }
}

TEST(RationalResampler, ChannelsAreClampedToOneToEight) {
  RationalResampler r;
  for (auto [asked, got] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {8, 8}, {9, 8}}) {
    r.Configure(44100, 48000, asked);
    EXPECT_EQ(r.Channels(), got);
  }
}

TEST(RationalResampler, RatesOutsideTheRangeAreRefusedAndNeverHang) {
  const auto in = Planar(2, 480, [](int, size_t) { return 0.5; });
  // 999 and 384001 lie one step outside the accepted input range, whose ends, 1000 and 384000, are
  // checked last.
  for (auto [inRate, outRate] : {std::pair{0, 48000}, {-44100, 48000}, {999, 48000}, {384001, 48000}, {48000, 0}}) {
    RationalResampler r;
    EXPECT_FALSE(r.Configure(inRate, outRate, 2)) << inRate << " -> " << outRate;
    EXPECT_TRUE(r.Refused());
    Frames out;
    r.Process(in.data(), 480, 480, out);  // returns, gives nothing
    EXPECT_EQ(out.Count(), 0u);
    // A good configuration afterwards works again.
    EXPECT_TRUE(r.Configure(44100, 48000, 2));
    r.Process(in.data(), 480, 480, out);
    EXPECT_GT(out.Count(), 0u);
  }
  RationalResampler edge;
  EXPECT_TRUE(edge.Configure(1000, 48000, 1));
  EXPECT_TRUE(edge.Configure(384000, 48000, 1));
}

TEST(RationalResampler, EqualRatesPassEveryFrameThroughUnchanged) {
  RationalResampler r;
  r.Configure(48000, 48000, 3);
  const auto in = Planar(3, 100, [](int c, size_t i) { return c * 0.1 + i * 0.001; });
  Frames out;
  r.Process(in.data(), 100, 100, out);
  ASSERT_EQ(out.Count(), 100u);
  ASSERT_EQ(out.channels, 3);
  // Exact equality holds only if no filter touches the samples. The 0.1 offset per channel exposes
  // swapped channels.
  for (size_t i = 0; i < 100; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.At(i, c), in[c * 100 + i]);
}

TEST(RationalResampler, ZeroFramesChangeNothing) {
  RationalResampler r;
  r.Configure(44100, 48000, 2);
  Frames out;
  r.Process(nullptr, 0, 0, out);
  EXPECT_EQ(out.Count(), 0u);
  const auto in = Planar(2, 441, [](int, size_t) { return 1.0; });
  // Exactly 480 frames show that the empty call moved neither the position nor the history.
  r.Process(in.data(), 441, 441, out);
  EXPECT_EQ(out.Count(), 480u);
}

TEST(RationalResampler, Each441InputFramesGive480OutputFrames) {
  RationalResampler r;
  r.Configure(44100, 48000, 1);
  const auto in = Planar(1, 441, [](int, size_t i) { return std::sin(i * 0.01); });
  // 480 outputs advance the position by 480 x 147 = 70560, just what 441 inputs supply, so each
  // block ends with no remainder. A position lost between blocks would change a later count.
  for (int block = 0; block < 20; ++block) {
    Frames out;
    r.Process(in.data(), 441, 441, out);
    EXPECT_EQ(out.Count(), 480u) << "block " << block;  // 160 x 441 = 147 x 480
  }
}

TEST(RationalResampler, DcComesOutAtUnityOnEveryPhase) {
  struct Case {
    int in, out;
  };
  for (const Case c : {Case{44100, 48000}, Case{96000, 48000}, Case{88200, 48000}, Case{32000, 48000}}) {
    RationalResampler r;
    r.Configure(c.in, c.out, 2);
    const size_t frames = static_cast<size_t>(c.in) / 10;
    const auto in = Planar(2, frames, [](int, size_t) { return 1.0; });
    Frames out;
    // For 44100 to 48000 the skip is 64 x 48000 / 44100 = 69 after integer division, plus 2 for
    // rounding.
    r.Process(in.data(), frames, static_cast<int>(frames), out);
    // Past the filter's span of input, every output frame sees only DC.
    const size_t settled = static_cast<size_t>(r.TapsPerPhase()) * c.out / c.in + 2;
    ASSERT_GT(out.Count(), settled + 100);
    // The tolerance leaves room for phase rows whose sums differ slightly from one another.
    for (size_t i = settled; i < out.Count(); ++i) {
      ASSERT_NEAR(out.At(i, 0), 1.0f, 2e-3f) << c.in << " frame " << i;
      ASSERT_EQ(out.At(i, 1), out.At(i, 0));
    }
  }
}

TEST(RationalResampler, StartsFromSilenceAndDelaysByHalfTheFilter) {
  RationalResampler r;
  r.Configure(44100, 48000, 1);
  std::vector<float> in(4410, 0.0f);
  in[0] = 1.0f;  // an impulse right after Configure
  Frames out;
  // With a lone 1 at input 0, output n shows the filter's tap n x 147, so the largest output marks
  // the filter's centre, near frame 35.
  r.Process(in.data(), in.size(), static_cast<int>(in.size()), out);
  size_t peak = 0;
  for (size_t i = 0; i < out.Count(); ++i)
    if (std::fabs(out.At(i, 0)) > std::fabs(out.At(peak, 0))) peak = i;
  // (N - 1) / 2 = 5119.5 samples at 160 x 44100 Hz, 147 of which make one output frame.
  EXPECT_NEAR(static_cast<double>(peak), 5119.5 / 147, 1.0);
  // Output 0 meets the filter's outermost tap, where the window has almost closed.
  EXPECT_LT(std::fabs(out.At(0, 0)), 1e-3f);
}

TEST(RationalResampler, KeepsTonesAndRemovesWhatTheOutputCannotCarry) {
  struct Case {
    int in, out;
    double freq;
    bool passes;
  };
  // 36 kHz would fold to 12 kHz at the 48 kHz output.
  const Case cases[] = {
      {44100, 48000, 997, true},     {96000, 48000, 997, true},
      {96000, 48000, 18000, true},   // 18 kHz is below 45 % of 48 kHz
      {96000, 48000, 30000, false},  // above the output's Nyquist: must not alias to 18 kHz
      {88200, 48000, 36000, false},
  };
  for (const Case& c : cases) {
    RationalResampler r;
    r.Configure(c.in, c.out, 1);
    const size_t frames = static_cast<size_t>(c.in);
    const auto in = Planar(1, frames, [&](int, size_t i) { return 0.5 * std::sin(2 * std::numbers::pi * c.freq * i / c.in); });
    Frames out;
    r.Process(in.data(), frames, static_cast<int>(frames), out);
    ASSERT_GT(out.Count(), 20000u);
    if (c.passes) {
      const auto s = osmivane::test::MeasureTone(out.samples, 1, 0, 1000, 16384, c.out, c.freq);
      // Amplitude 0.5 is 20 x log10(0.5) = -6.02 dB, so the tone must keep its level.
      EXPECT_NEAR(s.toneDb, -6.02, 0.1) << c.in << " " << c.freq;
      EXPECT_GT(s.outsideDb, 80.0) << c.in << " " << c.freq;
    } else {
      double power = 0;
      // Total power catches an alias at any frequency. The first 1000 frames are left out because
      // the tone's sudden start from silence spreads energy into the passband.
      for (size_t i = 1000; i < out.Count(); ++i) power += out.At(i, 0) * out.At(i, 0);
      const double rms = std::sqrt(power / (out.Count() - 1000));
      // The reference is the input sine's RMS, 0.354, so the residue must stay below about 1.1e-4.
      // Pure silence gives minus infinity and passes.
      EXPECT_LT(20 * std::log10(rms / (0.5 / std::sqrt(2.0))), -70.0) << c.in << " " << c.freq;
    }
  }
}

}  // namespace
}  // namespace osmivane::srt
