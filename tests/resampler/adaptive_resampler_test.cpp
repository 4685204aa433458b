#include "transport/srt/resample/adaptive_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace osmivane::srt {
namespace {

constexpr int kRingChannels = AudioRing::kChannels;

// A receiver's side of the resampler: planar blocks go in through the
// feeding rule, the ring is drained after every block into `out` (8
// interleaved channels per frame).
struct Rig {
  explicit Rig(double hostRate) { playout.hostRate = hostRate; }

  void Feed(const std::vector<float>& planar, int channels, size_t frames, double sourceRate, size_t block = 480) {
    for (size_t at = 0; at < frames; at += block) {
      const size_t n = std::min(block, frames - at);
      resampler.Feed(planar.data() + at, frames, static_cast<int>(n), sourceRate, channels, playout, ring);
      Drain();
    }
  }
  void Drain() {
    const uint64_t w = ring.WritePos();
    const size_t old = out.size();
    out.resize(old + (w - read) * kRingChannels);
    ASSERT_TRUE(ring.CopyOut(read, w - read, out.data() + old));
    read = w;
  }
  size_t Frames() const { return out.size() / kRingChannels; }
  float At(size_t frame, int c) const { return out[frame * kRingChannels + c]; }

  AudioRing ring;
  PlayoutState playout;
  AdaptiveResampler resampler;
  uint64_t read = 0;
  std::vector<float> out;
};

// `channels` planar channels of `frames` frames: channel c is a sine of
// `freq` Hz at `rate` with amplitude 0.5 and a phase of c radians.
std::vector<float> PlanarSine(int channels, size_t frames, double rate, double freq) {
  std::vector<float> v(channels * frames);
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < frames; ++i) v[c * frames + i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * i / rate + c));
  return v;
}

// The output against the exact sine it should be: output n lies at input time
// n x step, i.e. n / hostRate seconds with no trim. Frames before `skip` were
// filtered against the silence the history starts with.
struct Match {
  double snrDb;   // exact sine's power over the error's
  double gainDb;  // output amplitude over the input's, by least squares
};
Match MatchSine(const Rig& rig, int c, double hostRate, double freq, size_t skip) {
  double ref = 0, err = 0, ss = 0, sc = 0, nn = 0;
  for (size_t n = skip; n < rig.Frames(); ++n) {
    const double a = 2 * std::numbers::pi * freq * n / hostRate + c;
    const double want = 0.5 * std::sin(a);
    const double y = rig.At(n, c);
    ref += want * want;
    err += (y - want) * (y - want);
    ss += y * std::sin(a);
    sc += y * std::cos(a);
    nn += 1;
  }
  const double amplitude = 2 * std::hypot(ss, sc) / nn;
  return {10 * std::log10(ref / std::max(err, 1e-30)), 20 * std::log10(amplitude / 0.5)};
}

TEST(AdaptiveResampler, FilterSizeFollowsTheRatio) {
  struct Case {
    double source, host;
    int taps;
    int64_t history;
  };
  const Case cases[] = {
      {48000, 48000, 64, 128},   {44100, 48000, 64, 128},     {48000, 44100, 128, 256},
      {96000, 48000, 128, 256},  {96000.0000001, 48000, 128, 256}, {96048, 48000, 192, 512},
      {192000, 44100, 320, 1024}, {8000, 384000, 64, 128},
  };
  for (const Case& c : cases) {
    AdaptiveResampler r;
    r.Configure(c.source, c.host, 2);
    EXPECT_EQ(r.Taps(), c.taps) << c.source << " -> " << c.host;
    EXPECT_EQ(r.Half(), c.taps / 2);
    EXPECT_EQ(r.HistorySize(), c.history);
    EXPECT_DOUBLE_EQ(r.Step(), c.source / c.host);
  }
  for (auto [asked, got] : {std::pair{0, 1}, {1, 1}, {6, 6}, {9, 8}}) {
    AdaptiveResampler r;
    r.Configure(48000, 48000, asked);
    EXPECT_EQ(r.Channels(), got);
  }
}

TEST(AdaptiveResampler, EveryPhaseHasUnitGainAtZeroHertz) {
  AdaptiveResampler r;
  r.Configure(44100, 48000, 2);
  for (int row = 0; row <= AdaptiveResampler::kPhases; ++row) {
    double sum = 0;
    for (int k = 0; k < r.Taps(); ++k) sum += r.TableRow(row)[k];
    EXPECT_NEAR(sum, 1.0, 1e-5) << row;
  }
}

// With equal rates and no trim every output lies on an input sample: output n
// is input n band-limited, not shifted. It can only be computed once input
// n + half has arrived, so N inputs give N - half outputs: the 32 frames are
// latency, not an offset in the output.
TEST(AdaptiveResampler, EqualRatesGiveInputNAsOutputNAfterHalfTheTaps) {
  Rig rig(48000);
  const size_t frames = 48000;
  rig.Feed(PlanarSine(2, frames, 48000, 1000), 2, frames, 48000);
  ASSERT_EQ(rig.Frames(), frames - 32);
  for (int c = 0; c < 2; ++c) {
    EXPECT_GT(MatchSine(rig, c, 48000, 1000, 64).snrDb, 90) << c;
  }
}

struct Conversion {
  double source, host;
  double minSnrDb;  // for tones across the passband
  double passbandHz;
};

class Conversions : public ::testing::TestWithParam<Conversion> {};

// Tones across the passband, each against the exact sine at the host rate:
// the error (aliasing, interpolation between phases, passband gain) stays far
// below the tone, and the gain is flat.
TEST_P(Conversions, SineComesOutAtTheHostRateCleanAndFlat) {
  const Conversion& conv = GetParam();
  double lowest = 1e9, highest = -1e9;
  for (double freq : {100.0, 1000.0, 5000.0, 10000.0, conv.passbandHz}) {
    Rig rig(conv.host);
    const size_t frames = static_cast<size_t>(conv.source);  // one second
    rig.Feed(PlanarSine(2, frames, conv.source, freq), 2, frames, conv.source);
    const Match m = MatchSine(rig, 1, conv.host, freq, 256);
    // Amplitude error alone caps the SNR; above the band edge the gain falls.
    EXPECT_GT(m.snrDb, conv.minSnrDb) << freq << " Hz";
    lowest = std::min(lowest, m.gainDb);
    highest = std::max(highest, m.gainDb);
    RecordProperty(("snr_" + std::to_string(static_cast<int>(freq))).c_str(), std::to_string(m.snrDb));
  }
  RecordProperty("ripple_db", std::to_string(highest - lowest));
  EXPECT_LT(highest - lowest, 0.01) << "passband ripple, dB";
  EXPECT_LT(std::abs(highest), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, Conversions,
                         ::testing::Values(Conversion{44100, 48000, 85, 16000}, Conversion{48000, 44100, 85, 16000},
                                           Conversion{96000, 48000, 85, 16000}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.source)) + "to" +
                                  std::to_string(static_cast<int>(info.param.host));
                         });

// The ends of what the receivers take (NDI's 1 kHz and 768 kHz, the lowest
// ADTS rate) into a 48 kHz host: a tone comes out clean at its level.
TEST(AdaptiveResampler, TheEndsOfThePlayableRangeCarryATone) {
  struct Case {
    double source, freq;
    size_t skip;  // output frames filtered against the starting silence
  };
  for (const Case c : {Case{1000, 100, 2048}, Case{7350, 1000, 512}, Case{768000, 1000, 256}}) {
    Rig rig(48000);
    const size_t frames = static_cast<size_t>(c.source);  // one second
    rig.Feed(PlanarSine(2, frames, c.source, c.freq), 2, frames, c.source);
    const Match m = MatchSine(rig, 0, 48000, c.freq, c.skip);
    EXPECT_GT(m.snrDb, 80) << c.source;
    EXPECT_NEAR(m.gainDb, 0, 0.01) << c.source;
  }
}

// Far above the lower rate's Nyquist frequency nothing folds back: a 30 kHz
// tone at 96 kHz leaves almost nothing at 48 kHz.
TEST(AdaptiveResampler, ToneAboveTheHostBandIsRemoved) {
  Rig rig(48000);
  const size_t frames = 96000;
  rig.Feed(PlanarSine(1, frames, 96000, 30000), 1, frames, 96000);
  double power = 0;
  for (size_t n = 256; n < rig.Frames(); ++n) power += rig.At(n, 0) * rig.At(n, 0);
  const double db = 10 * std::log10(power / (rig.Frames() - 256) / 0.125);
  EXPECT_LT(db, -80) << db;
}

// The trim scales the step: +1000 ppm consumes the input 0.1 % faster, so the
// same input gives 0.1 % fewer output frames (and -1000 ppm 0.1 % more).
TEST(AdaptiveResampler, TrimChangesTheOutputCountByItsShare) {
  for (auto [source, host] : {std::pair{48000.0, 48000.0}, {44100.0, 48000.0}, {96000.0, 44100.0}}) {
    const size_t frames = static_cast<size_t>(source) * 5;
    const auto in = PlanarSine(2, frames, source, 440);
    for (double trim : {-0.001, 0.0, 0.001}) {
      Rig rig(host);
      rig.playout.trim = trim;
      rig.Feed(in, 2, frames, source);
      AdaptiveResampler probe;
      probe.Configure(source, host, 2);
      // Outputs lie at n x step and need the sample half ahead of them.
      const double step = source / host * (1 + trim);
      const double expected = std::floor((frames - probe.Half() - 1) / step) + 1;
      EXPECT_NEAR(static_cast<double>(rig.Frames()), expected, 1) << source << " -> " << host << " trim " << trim;
    }
  }
}

TEST(AdaptiveResampler, MonoFillsTwoRingChannelsAndUnusedChannelsAreZero) {
  struct Case {
    int channels;
    int carried;  // ring channels with signal
  };
  for (const Case& c : {Case{1, 2}, Case{2, 2}, Case{6, 6}, Case{8, 8}}) {
    Rig rig(48000);
    const size_t frames = 4800;
    rig.Feed(PlanarSine(c.channels, frames, 48000, 1000), c.channels, frames, 48000);
    ASSERT_GT(rig.Frames(), 1000u);
    for (int ch = 0; ch < kRingChannels; ++ch) {
      double power = 0;
      for (size_t n = 0; n < rig.Frames(); ++n) power += rig.At(n, ch) * rig.At(n, ch);
      if (ch < c.carried) EXPECT_GT(power, 100) << c.channels << " channels, ring channel " << ch;
      else EXPECT_EQ(power, 0) << c.channels << " channels, ring channel " << ch;
    }
    if (c.channels == 1) {
      for (size_t n = 0; n < rig.Frames(); ++n) ASSERT_EQ(rig.At(n, 0), rig.At(n, 1)) << n;
    }
  }
}

TEST(AdaptiveResampler, FullOutputBlockReachesTheRingInTheMiddleOfAnInputBlock) {
  AudioRing ring;
  AdaptiveResampler r;
  r.Configure(48000, 48000, 2);
  const auto in = PlanarSine(2, 800, 48000, 1000);
  r.Process(in.data(), 800, 800, {2, &ring});
  EXPECT_EQ(ring.WritePos(), 512u);  // 768 computable, the first 512 at once
  r.WriteToRing(ring);
  EXPECT_EQ(ring.WritePos(), 768u);
  r.WriteToRing(ring);  // nothing gathered: nothing written
  EXPECT_EQ(ring.WritePos(), 768u);
}

TEST(AdaptiveResampler, FeedingRuleDropsWhatCannotBeConverted) {
  const auto in = PlanarSine(2, 480, 48000, 1000);
  struct Case {
    const char* what;
    double hostRate, sourceRate;
    int frames;
  };
  const Case cases[] = {
      {"no host rate yet", 0, 48000, 480},       {"no source rate", 48000, 0, 480},
      {"negative source rate", 48000, -48000, 480}, {"below 1 kHz", 48000, 999, 480},
      {"above 768 kHz", 48000, 768001, 480},    {"a rate claiming 2^31 - 1 Hz", 48000, 2147483647.0, 480},
      {"not a number", 48000, std::nan(""), 480}, {"no frames", 48000, 48000, 0},
      {"more than 96 times the host's rate", 4000, 768000, 480},
  };
  for (const Case& c : cases) {
    Rig rig(c.hostRate);
    rig.resampler.Feed(in.data(), 480, c.frames, c.sourceRate, 2, rig.playout, rig.ring);
    EXPECT_EQ(rig.ring.WritePos(), 0u) << c.what;
    EXPECT_FALSE(rig.resampler.Configured()) << c.what;
  }
  for (double edge : {1000.0, 7350.0, 768000.0}) {
    Rig rig(48000);
    rig.resampler.Feed(in.data(), 480, 480, edge, 2, rig.playout, rig.ring);
    EXPECT_TRUE(rig.resampler.Configured()) << edge;
  }
}

// Each reconfiguration empties the history: the next N inputs give N - half
// outputs again, counted from a fresh start.
TEST(AdaptiveResampler, FeedingRuleReconfiguresOnResetRateOrChannels) {
  const auto in = PlanarSine(9, 4800, 48000, 1000);
  struct Case {
    const char* what;
    int firstChannels;
    int resetStep;
    double rate;
    int channels;
    bool fresh;
  };
  const Case cases[] = {
      {"nothing changed", 2, 0, 48000, 2, false},       {"playout reset", 2, 1, 48000, 2, true},
      {"new source rate", 2, 0, 44100, 2, true},        {"new channel count", 2, 0, 48000, 6, true},
      {"both counts clamped to 8", 8, 0, 48000, 9, false},
  };
  for (const Case& c : cases) {
    Rig rig(48000);
    rig.Feed(in, c.firstChannels, 4800, 48000);
    rig.playout.resetCount += c.resetStep;
    const size_t before = rig.Frames();
    rig.Feed(in, c.channels, 4800, c.rate);
    const size_t added = rig.Frames() - before;
    if (c.fresh) {
      const double expected = std::floor((4800 - 33) / (c.rate / 48000)) + 1;
      EXPECT_NEAR(static_cast<double>(added), expected, 1) << c.what;
    } else {
      EXPECT_EQ(added, 4800u) << c.what;
    }
  }
  Rig rig(48000);
  rig.Feed(in, 2, 4800, 48000);
  rig.resampler.Unconfigure();  // the owner moved to a new source
  const size_t before = rig.Frames();
  rig.Feed(in, 2, 4800, 48000);
  EXPECT_EQ(rig.Frames() - before, 4800u - 32u);
}

}  // namespace
}  // namespace osmivane::srt
