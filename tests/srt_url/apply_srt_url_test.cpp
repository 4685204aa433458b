#include "transport/srt/apply_srt_url.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace osmivane::srt {
namespace {

// The parameter indices the editor passes.
constexpr int kSrtPort = 8;
constexpr int kSrtLatency = 9;
constexpr int kReceiveSrtPort = 17;
constexpr int kReceiveSrtLatency = 18;

// Records every host-informing change; ports range 1..65535, latencies 20..8000.
class RecordingParameters : public SrtUrlParameterSink {
 public:
  void SetParameterAndInformHost(int index, double value) override { changes.emplace_back(index, value); }
  double ParameterMin(int index) const override { return IsLatency(index) ? 20.0 : 1.0; }
  double ParameterMax(int index) const override { return IsLatency(index) ? 8000.0 : 65535.0; }

  std::vector<std::pair<int, double>> changes;

 private:
  static bool IsLatency(int index) { return index == kSrtLatency || index == kReceiveSrtLatency; }
};

struct Texts {
  std::string host = "old-host";
  std::string streamId = "old-id";
  std::string passphrase = "old-passphrase";
};

struct Applied {
  Texts texts;
  std::vector<std::pair<int, double>> changes;
};

Applied Apply(const char* pasted, int portParameter, int latencyParameter) {
  Applied result;
  RecordingParameters parameters;
  ApplySrtUrl(pasted, result.texts.host, result.texts.streamId, result.texts.passphrase,
              portParameter, latencyParameter, parameters);
  result.changes = parameters.changes;
  return result;
}

using Changes = std::vector<std::pair<int, double>>;

TEST(ApplySrtUrl, APastedAddressSetsTextsPortAndLatency) {
  const Applied a = Apply("srt://10.0.0.9:7000?streamid=feed&passphrase=0123456789&latency=300",
                          kSrtPort, kSrtLatency);
  EXPECT_EQ(a.texts.host, "10.0.0.9");
  EXPECT_EQ(a.texts.streamId, "feed");
  EXPECT_EQ(a.texts.passphrase, "0123456789");
  EXPECT_EQ(a.changes, (Changes{{kSrtPort, 7000}, {kSrtLatency, 300}}));
}

TEST(ApplySrtUrl, TheReceiveFieldsUseTheirOwnParameters) {
  const Applied a = Apply("srt://h:9100?latency=150000", kReceiveSrtPort, kReceiveSrtLatency);
  EXPECT_EQ(a.changes, (Changes{{kReceiveSrtPort, 9100}, {kReceiveSrtLatency, 150}}));
}

TEST(ApplySrtUrl, APlainHostWithAPortSetsThePortOnly) {
  const Applied a = Apply("studio:9500", kSrtPort, kSrtLatency);
  EXPECT_EQ(a.texts.host, "studio");
  EXPECT_EQ(a.texts.streamId, "old-id");
  EXPECT_EQ(a.texts.passphrase, "old-passphrase");
  EXPECT_EQ(a.changes, (Changes{{kSrtPort, 9500}}));
}

TEST(ApplySrtUrl, LatencyIsClampedToTheParameterRange) {
  EXPECT_EQ(Apply("srt://h?latency=0", kSrtPort, kSrtLatency).changes, (Changes{{kSrtLatency, 20}}));
  EXPECT_EQ(Apply("srt://h?latency=8001", kSrtPort, kSrtLatency).changes, (Changes{{kSrtLatency, 20}}));
  EXPECT_EQ(Apply("srt://h?latency=9000000", kSrtPort, kSrtLatency).changes,
            (Changes{{kSrtLatency, 8000}}));
}

TEST(ApplySrtUrl, AbsentKeysKeepTheTextsAndAnEmptyValueClearsThem) {
  const Applied kept = Apply("srt://h:1", kSrtPort, kSrtLatency);
  EXPECT_EQ(kept.texts.streamId, "old-id");
  EXPECT_EQ(kept.texts.passphrase, "old-passphrase");
  const Applied cleared = Apply("srt://h:1?streamid=&passphrase=", kSrtPort, kSrtLatency);
  EXPECT_EQ(cleared.texts.streamId, "");
  EXPECT_EQ(cleared.texts.passphrase, "");
}

TEST(ApplySrtUrl, TheHostAlwaysTakesTheParsedHostEvenWhenEmpty) {
  const Applied a = Apply("   ", kSrtPort, kSrtLatency);
  EXPECT_EQ(a.texts.host, "");
  EXPECT_TRUE(a.changes.empty());
}

TEST(ApplySrtUrl, ARefusedStreamIdKeepsTheTypedOne) {
  const Applied a = Apply("srt://h?streamid=x%00y", kSrtPort, kSrtLatency);
  EXPECT_EQ(a.texts.streamId, "old-id");
}

}  // namespace
}  // namespace osmivane::srt
