/*
 * Checks how a pasted SRT address is spread over a plug-in instance. Host, stream id and
 * passphrase go into strings passed by reference, port and latency into the two parameters whose
 * indices the caller names, so one call serves either the send or the receive side. Tests build
 * fresh instances, and an untouched port or latency shows there as 9000 or 200.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "plugin/osmivane.h"

namespace osmivane {
namespace {

TEST(PastedSrtAddress, SetsTheTextsAndTheFieldsParameters) {
  Osmivane plug(iplug::InstanceInfo{});
  std::string host = "old", streamId = "keep", passphrase = "keep-me-too";
  // The scheme is in capitals and the query has no stream id, so "keep" must survive while the
  // passphrase is replaced.
  plug.ApplySrtUrl("SRT://10.1.2.3:7001?latency=350&passphrase=abcdefghij", host, streamId, passphrase,
                   kReceiveSrtPort, kReceiveSrtLatency);
  EXPECT_EQ(host, "10.1.2.3");
  EXPECT_EQ(streamId, "keep");
  EXPECT_EQ(passphrase, "abcdefghij");
  EXPECT_EQ(plug.Value(kReceiveSrtPort), 7001.0);
  EXPECT_NEAR(plug.Value(kReceiveSrtLatency), 350.0, 1e-9);
  EXPECT_EQ(plug.Value(kSrtPort), 9000.0);  // the other side's fields are untouched
}

TEST(PastedSrtAddress, LatencyIsClampedToTheParameterRange) {
  // 8001 and more are microseconds: 8001 reads 8 ms, 9000000 reads 9000 ms.
  for (const auto& [pasted, latency] : {std::pair{"srt://example.org:9001?latency=0", 20.0},
                                        std::pair{"srt://example.org:9001?latency=8001", 20.0},
                                        std::pair{"srt://example.org:9001?latency=9000000", 8000.0}}) {
    Osmivane plug(iplug::InstanceInfo{});
    std::string host, streamId, passphrase;
    plug.ApplySrtUrl(pasted, host, streamId, passphrase, kSrtPort, kSrtLatency);
    // 0 ms and 8 ms both rise to the lower bound of 20; 9000 ms is cut to 8000.
    EXPECT_NEAR(plug.Value(kSrtLatency), latency, 1e-9) << pasted;
    EXPECT_EQ(plug.Value(kSrtPort), 9001.0) << pasted;
  }
}

TEST(PastedSrtAddress, APlainHostLeavesPortAndLatencyAlone) {
  Osmivane plug(iplug::InstanceInfo{});
  std::string host, streamId, passphrase;
  plug.ApplySrtUrl("studio", host, streamId, passphrase, kSrtPort, kSrtLatency);
  EXPECT_EQ(host, "studio");
  EXPECT_EQ(plug.Value(kSrtPort), 9000.0);
  EXPECT_NEAR(plug.Value(kSrtLatency), 200.0, 1e-9);
}

}  // namespace
}  // namespace osmivane
