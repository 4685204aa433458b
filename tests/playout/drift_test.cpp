// The drift controller in a closed loop: a simulated receiver writes packets
// from a sender whose clock runs off the host's, resampled with the step the
// playout's trim asks for (source frames per output frame = 1 + trim), and
// the host plays 512-frame blocks. Senders deliver in packets of 10 ms or in
// bursts (ffmpeg puts several AAC frames in one PES; a relay reading its
// input in chunks delivers half a second at a time). The measured drift must
// settle near the true offset, the buffer's lowest point must stand at the
// target from the first window on, and nothing may drop out. Simulated time
// only: nothing here waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/playout/playout_rig.h"

namespace osmivane {
namespace {

using osmivane::test::PlayoutRig;

constexpr double kRate = 48000.0;

// What the writer writes does not matter here, only how much.
const std::vector<float> kSilence(32768 * AudioRing::kChannels, 0.0f);

void WriteSilence(AudioRing& ring, uint64_t frames) {
  while (frames > 0) {
    const uint64_t n = std::min<uint64_t>(frames, 32768);
    ring.WriteFrames(kSilence.data(), AudioRing::kChannels, n);
    frames -= n;
  }
}

// A sender delivering `packetSeconds` of its audio at a time on a clock
// `offsetPpm` off the host's, into a receiver that follows the trim.
struct ClosedLoop {
  ClosedLoop(double target, double packetSeconds, double offsetPpm, int blockFrames = 512)
      : rig(kRate, target, blockFrames, 2),
        packet(packetSeconds * kRate),
        packetInterval(packet / (1.0 + offsetPpm * 1e-6)) {}

  // One host block: the packets that fall due before its end, then the block.
  void Block() {
    const double blockEnd = hostFrames + rig.block;
    while (nextPacket + arrivalJitter < blockEnd) {
      const double at = nextPacket + arrivalJitter;
      // The lowest point of the saw-tooth: the fill just before an arrival,
      // with the host's clock run on since its last block (which played the
      // frames it took as that time passed).
      if (rig.state.playing) {
        const double before = static_cast<double>(rig.ring.Fill()) - (at - hostFrames);
        windowMinimum = std::min(windowMinimum, before / kRate);
      }
      const double produced = packet / (1.0 + rig.state.trim.load()) + carry;
      const double whole = std::floor(produced);
      carry = produced - whole;
      // As the receivers do, the writer notes when each block arrived.
      if (noteArrivals) rig.ring.Arrivals().Note(rig.ring.WritePos(), Nanoseconds(at));
      WriteSilence(rig.ring, static_cast<uint64_t>(whole));
      nextPacket += packetInterval;
      // A network and a sender's thread move each arrival a little.
      arrivalJitter = jitter(random) * jitterFrames;
      // A sender that polls its input on a grid of its own (ffmpeg's -re
      // sleeps 10 ms at a time) sends each burst late by where the burst's
      // due time falls on that grid, which slides by a little every burst.
      if (pollGridFrames > 0.0) {
        ++packetsSent;
        arrivalJitter += std::fmod(packetsSent * pollCreepFrames, pollGridFrames);
      }
    }
    rig.state.BeginBlock(rig.ring, Nanoseconds(blockEnd), rig.block);
    rig.Block();
    hostFrames = blockEnd;
    // The fill the controller sees: what is left once the block has played.
    if (rig.state.playing) {
      const double fill = static_cast<double>(rig.ring.Fill()) / kRate;
      windowMinimum = std::min(windowMinimum, fill);
      if (startedAt < 0.0) {
        startedAt = Seconds();
        windowStart = startedAt - rig.block / kRate;  // the first window holds this block
      }
    }
    if (startedAt >= 0.0 && Seconds() - windowStart >= PlayoutState::kWindowSeconds) {
      if (windowMinimum < 1e9) minima.push_back({Seconds(), windowMinimum});
      windowMinimum = 1e18;
      windowStart = Seconds();
    }
  }
  double Seconds() const { return hostFrames / kRate; }
  // Host frames as the steady clock's time (never 0, which means none).
  static int64_t Nanoseconds(double frames) { return 1000000000 + std::llround(frames / kRate * 1e9); }

  struct Minimum {
    double at;     // seconds
    double value;  // seconds of fill
  };
  PlayoutRig rig;
  std::mt19937 random{29};
  std::uniform_real_distribution<double> jitter{0.0, 1.0};
  double jitterFrames = 0.0;
  double pollGridFrames = 0.0;
  double pollCreepFrames = 0.0;
  long packetsSent = 0;
  bool noteArrivals = true;
  double arrivalJitter = 0.0;
  double packet;
  double packetInterval;
  double nextPacket = 0.0;
  double carry = 0.0;  // fractional output frames of the resampler
  double hostFrames = 0.0;
  double startedAt = -1.0;
  double windowStart = 0.0;
  double windowMinimum = 1e18;
  std::vector<Minimum> minima;  // of each half second from the start on
};

struct DriftRun {
  double settleSeconds = -1.0;  // from the start until ppm stayed within 5 %
  double finalPpm = 0.0;
  double largestError = 0.0;  // seconds of fill away from the target while playing
  int dropouts = 0;
};

DriftRun RunDrift(double offsetPpm, double seconds) {
  ClosedLoop loop(0.08, 0.01, offsetPpm);
  DriftRun run;
  double lastOutside = 0.0;
  while (loop.Seconds() < seconds) {
    loop.Block();
    const double ppm = loop.rig.state.ppm.load();
    if (std::fabs(ppm - offsetPpm) > 0.05 * std::fabs(offsetPpm)) lastOutside = loop.Seconds();
    if (loop.rig.state.playing) {
      const double fill = static_cast<double>(loop.rig.ring.Fill()) / kRate;
      run.largestError = std::max(run.largestError, std::fabs(fill - loop.rig.state.target));
    }
  }
  run.settleSeconds = lastOutside;
  run.finalPpm = loop.rig.state.ppm.load();
  run.dropouts = loop.rig.Dropouts();
  return run;
}

class DriftControl : public ::testing::TestWithParam<double> {};

TEST_P(DriftControl, MeasuredDriftSettlesNearTheTrueOffsetWithoutDropouts) {
  constexpr double kSeconds = 400.0;
  const double offsetPpm = GetParam();
  const DriftRun run = RunDrift(offsetPpm, kSeconds);
  std::printf("drift %+6.0f ppm: settled within 5%% after %.1f s of audio, final %.2f ppm, "
              "largest fill error %.1f ms\n",
              offsetPpm, run.settleSeconds, run.finalPpm, run.largestError * 1000.0);
  RecordProperty("settle_seconds", std::to_string(run.settleSeconds));
  EXPECT_EQ(run.dropouts, 0);
  EXPECT_NEAR(run.finalPpm, offsetPpm, 0.02 * std::fabs(offsetPpm));
  EXPECT_LT(run.settleSeconds, kSeconds * 0.75) << "still outside 5 % late in the run";
  EXPECT_LT(run.largestError, 0.04) << "the fill wandered toward a skip ahead";
}

INSTANTIATE_TEST_SUITE_P(Offsets, DriftControl, ::testing::Values(100.0, -100.0, 500.0, -500.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return (info.param < 0 ? "Slow" : "Fast") +
                                  std::to_string(static_cast<int>(std::fabs(info.param))) + "ppm";
                         });

struct BurstCase {
  const char* name;
  double target;         // seconds
  double packetSeconds;  // audio the sender delivers at a time
  double offsetPpm;
  // Of the drift reading after 10 s and of the pitch over 4 s from 8 s on;
  // a sender off the host's clock is still being learnt then (the long runs
  // above check that it is learnt).
  double ppmTolerance;
  double pitchTolerance;
  double pollGridSeconds = 0.0;
  double pollCreepSeconds = 0.0;
};

class BurstySender : public ::testing::TestWithParam<BurstCase> {};

// Whatever the sender's bursts, the buffer's lowest point stands at the
// target from the first window on, so the trim measures the clocks and not
// where the start fell in a burst.
TEST_P(BurstySender, PlaysFromTheTroughOnTheTargetAndTheTrimMeasuresTheClocks) {
  const BurstCase c = GetParam();
  ClosedLoop loop(c.target, c.packetSeconds, c.offsetPpm, 256);
  loop.jitterFrames = 0.002 * kRate;
  loop.pollGridFrames = c.pollGridSeconds * kRate;
  loop.pollCreepFrames = c.pollCreepSeconds * kRate;
  double largestTrimAfterStart = 0.0, largestPpmAfterTen = 0.0;
  // The played pitch: the trim (the sender's offset when it follows the
  // clocks) averaged over 4 s windows from 8 s on, as a tone fit would see it.
  double trimSum = 0.0, largestPitchError = 0.0;
  int trimBlocks = 0;
  while (loop.Seconds() < 60.0) {
    loop.Block();
    const double trim = loop.rig.state.trim.load();
    if (loop.startedAt >= 0.0 && loop.Seconds() > loop.startedAt + 2.0)
      largestTrimAfterStart = std::max(largestTrimAfterStart, std::fabs(trim));
    if (loop.Seconds() > 10.0)
      largestPpmAfterTen = std::max(largestPpmAfterTen, std::fabs(loop.rig.state.ppm.load() - c.offsetPpm));
    if (loop.Seconds() > 8.0) {
      trimSum += trim;
      if (++trimBlocks * loop.rig.block >= 4 * kRate) {
        largestPitchError = std::max(largestPitchError, std::fabs(trimSum / trimBlocks * 1e6 - c.offsetPpm));
        trimSum = 0.0;
        trimBlocks = 0;
      }
    }
  }
  std::printf("%s: drift reading off by up to %.1f ppm after 10 s, pitch by up to %.1f ppm over 4 s\n", c.name,
              largestPpmAfterTen, largestPitchError);
  ASSERT_GE(loop.startedAt, 0.0) << "never played";
  ASSERT_GT(loop.minima.size(), 10u);
  std::printf("%s: started after %.2f s, first window's lowest fill %.1f ms (target %.0f ms)\n", c.name,
              loop.startedAt, loop.minima[0].value * 1000.0, c.target * 1000.0);
  EXPECT_EQ(loop.rig.Dropouts(), 0);
  EXPECT_LT(loop.startedAt, c.packetSeconds + 1.0);
  // A window that holds no arrival ends above the trough; the lowest of any
  // two windows in a row is the trough. While the controller learns a
  // sender's offset the trough strays by what the proportional term needs
  // (offset / 0.05: 6 ms for 300 ppm).
  const double tolerance = 0.005 + std::fabs(c.offsetPpm) * 1e-6 / 0.05;
  if (c.pollGridSeconds == 0.0) {
    for (size_t i = 0; i + 1 < loop.minima.size(); ++i) {
      const double lowest = std::min(loop.minima[i].value, loop.minima[i + 1].value);
      EXPECT_NEAR(lowest, c.target, tolerance) << "windows ending at " << loop.minima[i].at << " s";
    }
  }
  // A sender polling on a grid shows its latest bursts only after the start:
  // the lowest point over the horizon stands up to that grid below the
  // target, and the playout lets go of it too slowly to hear.
  const size_t horizon = PlayoutState::kHorizonWindows;
  for (size_t i = 0; i + horizon <= loop.minima.size(); ++i) {
    double lowest = 1e9;
    for (size_t w = i; w < i + horizon; ++w) lowest = std::min(lowest, loop.minima[w].value);
    EXPECT_LE(lowest, c.target + tolerance) << "horizon ending at " << loop.minima[i + horizon - 1].at << " s";
    EXPECT_GE(lowest, c.target - tolerance - c.pollGridSeconds)
        << "horizon ending at " << loop.minima[i + horizon - 1].at << " s";
  }
  EXPECT_LT(largestTrimAfterStart, PlayoutState::kTrimLimit * 0.5) << "the trim ran toward its limit";
  EXPECT_LT(largestPpmAfterTen, c.ppmTolerance);
  EXPECT_LT(largestPitchError, c.pitchTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Senders, BurstySender,
    // The bursts of ffmpeg's own muxing of AAC (several frames to a PES) and of
    // a relay reading a file in chunks; seating on a burst of half a second
    // sees one trough, and the slow controller takes its error out over tens
    // of seconds.
    // The arrivals' times place each burst between the host's blocks: read
    // once a block alone, the lowest fill flips by a block as the two slide
    // past each other, and the pitch with it (52 and 76 ppm over 4 s here).
    // ffmpeg's own muxing at 96 and 128 kbps sends a PES of 235 and 171 ms
    // when its 10 ms poll next wakes: with a trough of the last two seconds
    // the pitch followed that grid by up to 245 and 275 ppm over 4 s, and
    // with the same band above the reference as below it by 73 ppm where the
    // pattern comes round slowly.
    ::testing::Values(BurstCase{"Packets10ms", 0.08, 0.01, 0.0, 20.0, 20.0},
                      BurstCase{"Bursts150ms", 0.08, 0.15, 0.0, 5.0, 30.0},
                      BurstCase{"Bursts150msFast300ppm", 0.08, 0.15, 300.0, 1e9, 1e9},
                      BurstCase{"Bursts150msSlow300ppm", 0.08, 0.15, -300.0, 1e9, 1e9},
                      BurstCase{"Bursts500ms", 0.08, 0.5, 0.0, 10.0, 40.0},
                      BurstCase{"Bursts640ms", 0.08, 0.64, 0.0, 20.0, 40.0},
                      BurstCase{"Bursts150msBuffer200ms", 0.2, 0.15, 0.0, 5.0, 30.0},
                      BurstCase{"Ffmpeg96kPollGrid", 0.08, 0.2347, 0.0, 5.0, 20.0, 0.010, 0.0007},
                      BurstCase{"Ffmpeg96kPollGridBack", 0.08, 0.2347, 0.0, 5.0, 20.0, 0.010, 0.0093},
                      BurstCase{"Ffmpeg128kPollGrid", 0.08, 0.1707, 0.0, 5.0, 20.0, 0.010, 0.0013},
                      // A pattern that comes round more slowly than the
                      // horizon: its lows rise as its latest bursts leave.
                      BurstCase{"Ffmpeg96kSlowPattern", 0.08, 0.2347, 0.0, 5.0, 20.0, 0.010, 0.0098},
                      BurstCase{"Ffmpeg128kPollGridFast300", 0.08, 0.1707, 300.0, 1e9, 1e9, 0.010, 0.0013}),
    [](const auto& info) { return std::string(info.param.name); });

// A lump that stays in the buffer (minima far above the target for four
// windows) is dropped by what the minima stand above the target, so the
// lowest point lands on the target again wherever the skip fell in the
// sender's bursts; dropping to the fill of the moment would leave it up to a
// burst below.
TEST(BurstySenderSkip, AFarAboveSkipDropsByWhatTheMinimaStandAboveTheTarget) {
  for (double extraSeconds : {0.12, 0.17, 0.23}) {
    SCOPED_TRACE(::testing::Message() << "lump of " << extraSeconds << " s");
    ClosedLoop loop(0.2, 0.15, 0.0);
    while (loop.Seconds() < 10.0) loop.Block();
    const int before = loop.rig.Dropouts();
    WriteSilence(loop.rig.ring, static_cast<uint64_t>(extraSeconds * kRate));
    const double lumpAt = loop.Seconds();
    bool skipped = false;
    while (loop.Seconds() < 30.0) {
      loop.Block();
      skipped = skipped || loop.rig.state.mode == kSkipAhead;
    }
    EXPECT_TRUE(skipped);
    EXPECT_EQ(loop.rig.Dropouts(), before + 1) << "the skip itself, and no running dry after it";
    for (size_t i = 0; i + 1 < loop.minima.size(); ++i) {
      if (loop.minima[i].at < lumpAt + 6.0) continue;
      const double lowest = std::min(loop.minima[i].value, loop.minima[i + 1].value);
      EXPECT_NEAR(lowest, 0.2, 0.01) << "windows ending at " << loop.minima[i].at << " s";
    }
  }
}

}  // namespace
}  // namespace osmivane
