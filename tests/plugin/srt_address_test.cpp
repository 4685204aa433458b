/*
 * Applies pasted SRT addresses to a plug-in: texts go into the strings passed by reference, port
 * and latency into the two parameters the caller names.
 */
#include <gtest/gtest.h>

#include "plugin/osmivane.h"

namespace osmivane {
namespace {

TEST(PastedSrtAddress, SetsTheTextsAndTheFieldsParameters) {
  Osmivane plug(iplug::InstanceInfo{});
  std::string host = "old", streamId = "keep", passphrase = "keep-me-too";
  // The scheme is in capitals to show that its case does not matter.
  plug.ApplySrtUrl("SRT://10.1.2.3:7001?latency=350&passphrase=abcdefghij", host, streamId, passphrase,
                   kReceiveSrtPort, kReceiveSrtLatency);
  EXPECT_EQ(host, "10.1.2.3");
  // The address has no stream ID, so the old text stays, while the passphrase it does have
  // replaces the old one.
  EXPECT_EQ(streamId, "keep");
  EXPECT_EQ(passphrase, "abcdefghij");
  EXPECT_EQ(plug.Value(kReceiveSrtPort), 7001.0);
  EXPECT_NEAR(plug.Value(kReceiveSrtLatency), 350.0, 1e-9);
  EXPECT_EQ(plug.Value(kSrtPort), 9000.0);  // the other side's fields are untouched
}

TEST(PastedSrtAddress, ZeroLatencyIsClampedToTheParameterRange) {
  Osmivane plug(iplug::InstanceInfo{});
  std::string host, streamId, passphrase;
  plug.ApplySrtUrl("srt://example.org:9001?latency=0", host, streamId, passphrase, kSrtPort, kSrtLatency);
  EXPECT_NEAR(plug.Value(kSrtLatency), 20.0, 1e-9);
}

}  // namespace
}  // namespace osmivane
