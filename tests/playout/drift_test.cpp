// The drift controller in a closed loop: a simulated receiver writes 10 ms
// packets from a sender whose clock runs off the host's, resampled with the
// step the playout's trim asks for (source frames per output frame = 1 + trim),
// and the host plays 512-frame blocks. The measured drift must settle near
// the true offset with no dropout. Simulated time only: nothing here waits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/playout/playout_rig.h"

namespace osmivane {
namespace {

using osmivane::test::PlayoutRig;

struct DriftRun {
  double settleSeconds = -1.0;  // from the start until ppm stayed within 5 %
  double finalPpm = 0.0;
  double largestError = 0.0;  // seconds of fill away from the target while playing
  int dropouts = 0;
};

// What the writer writes does not matter here, only how much.
const std::vector<float> kSilence(1024 * AudioRing::kChannels, 0.0f);

DriftRun RunDrift(double offsetPpm, double seconds) {
  constexpr double kRate = 48000.0;
  constexpr double kPacket = 480.0;  // source frames per packet
  PlayoutRig rig(kRate, 0.08, 512, 2);
  const double offset = offsetPpm * 1e-6;
  const double packetInterval = kPacket / (1.0 + offset);  // host frames between packets
  double nextPacket = 0.0;
  double carry = 0.0;  // fractional output frames of the resampler
  double hostFrames = 0.0;
  DriftRun run;
  double lastOutside = 0.0;
  const double blocks = seconds * kRate / rig.block;
  for (int b = 0; b < blocks; ++b) {
    const double blockEnd = hostFrames + rig.block;
    while (nextPacket < blockEnd) {
      const double produced = kPacket / (1.0 + rig.state.trim.load()) + carry;
      const double whole = std::floor(produced);
      carry = produced - whole;
      rig.ring.WriteFrames(kSilence.data(), AudioRing::kChannels, static_cast<uint64_t>(whole));
      nextPacket += packetInterval;
    }
    rig.Block();
    hostFrames = blockEnd;
    const double ppm = rig.state.ppm.load();
    if (std::fabs(ppm - offsetPpm) > 0.05 * std::fabs(offsetPpm)) lastOutside = hostFrames / kRate;
    if (rig.state.playing) {
      const double fill = static_cast<double>(rig.ring.WritePos() - rig.ring.ReadPos()) / kRate;
      run.largestError = std::max(run.largestError, std::fabs(fill - rig.state.target));
    }
  }
  run.settleSeconds = lastOutside;
  run.finalPpm = rig.state.ppm.load();
  run.dropouts = rig.Dropouts();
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

}  // namespace
}  // namespace osmivane
