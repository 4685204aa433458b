// Soak (make soak): a peer whose clock runs 300 ppm fast or slow against the
// host's, played for four minutes. The playout's drift measurement settles
// near the offset and nothing is ever dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/ndi/receive_host_rig.h"

namespace osmivane::ndi {
namespace {

class NdiDriftSoak : public test::NdiReceiveHostTest, public ::testing::WithParamInterface<double> {};

TEST_P(NdiDriftSoak, MeasuredDriftSettlesNearTheSendersOffsetWithoutDropouts) {
  const double ppm = GetParam();
  auto peer = Publish({"--tone", "1000", "--drift-ppm", std::to_string(ppm)});
  auto host = StartHost({.seconds = 240});
  const std::string out = Finish(*host, std::chrono::seconds(300));
  const double measured = std::atof(test::LastStatus(out, "receive drift").c_str());
  RecordProperty("measured_ppm", std::to_string(measured));
  std::printf("drift %+.0f ppm: measured %.1f ppm after 240 s\n", ppm, measured);
  EXPECT_EQ(test::LastStatus(out, "receive dropouts"), "0");
  EXPECT_NEAR(measured, ppm, 0.1 * std::abs(ppm));
}

INSTANTIATE_TEST_SUITE_P(Offsets, NdiDriftSoak, ::testing::Values(300.0, -300.0),
                         [](const auto& info) { return std::string(info.param > 0 ? "Fast" : "Slow") + "300ppm"; });

}  // namespace
}  // namespace osmivane::ndi
