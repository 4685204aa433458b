/*
 * Checks how ApplySrtUrl spreads a pasted address over a form: host, stream id and passphrase are
 * written into the given strings, while port and latency come back as optional numbers. Each test
 * goes through Apply, which starts from recognisable old texts, so a kept text can be told from a
 * replaced or cleared one.
 */
#include "transport/srt/apply_srt_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace osmivane::srt {
namespace {

struct Texts {
  std::string host = "old-host";
  std::string streamId = "old-id";
  std::string passphrase = "old-passphrase";
};

struct Applied {
  Texts texts;
  SrtUrlNumbers numbers;
};

Applied Apply(const char* pasted) {
  Applied result;
  result.numbers = ApplySrtUrl(pasted, result.texts.host, result.texts.streamId, result.texts.passphrase);
  return result;
}

TEST(ApplySrtUrl, APastedAddressSetsTextsAndGivesPortAndLatency) {
  const Applied a = Apply("srt://10.0.0.9:7000?streamid=feed&passphrase=0123456789&latency=300");
  EXPECT_EQ(a.texts.host, "10.0.0.9");
  EXPECT_EQ(a.texts.streamId, "feed");
  EXPECT_EQ(a.texts.passphrase, "0123456789");
  EXPECT_EQ(a.numbers.port, 7000);
  EXPECT_EQ(a.numbers.latency, 300);
}

TEST(ApplySrtUrl, ALatencyInMicrosecondsComesBackInMilliseconds) {
  // 150000 is read as microseconds and gives 150 ms, while the 300 in the test above stays 300.
  const Applied a = Apply("srt://h:9100?latency=150000");
  EXPECT_EQ(a.numbers.port, 9100);
  EXPECT_EQ(a.numbers.latency, 150);
}

TEST(ApplySrtUrl, APlainHostWithAPortGivesThePortOnly) {
  const Applied a = Apply("studio:9500");
  EXPECT_EQ(a.texts.host, "studio");
  EXPECT_EQ(a.texts.streamId, "old-id");
  EXPECT_EQ(a.texts.passphrase, "old-passphrase");
  EXPECT_EQ(a.numbers.port, 9500);
  EXPECT_EQ(a.numbers.latency, std::nullopt);
}

TEST(ApplySrtUrl, AbsentKeysKeepTheTextsAndAnEmptyValueClearsThem) {
  const Applied kept = Apply("srt://h:1");
  EXPECT_EQ(kept.texts.streamId, "old-id");
  EXPECT_EQ(kept.texts.passphrase, "old-passphrase");
  const Applied cleared = Apply("srt://h:1?streamid=&passphrase=");
  EXPECT_EQ(cleared.texts.streamId, "");
  EXPECT_EQ(cleared.texts.passphrase, "");
}

// Unlike the stream id and passphrase, the host has no "keep" case: blank input replaces
// "old-host" with an empty text, and both numbers stay unset.
TEST(ApplySrtUrl, TheHostAlwaysTakesTheParsedHostEvenWhenEmpty) {
  const Applied a = Apply("   ");
  EXPECT_EQ(a.texts.host, "");
  EXPECT_EQ(a.numbers.port, std::nullopt);
  EXPECT_EQ(a.numbers.latency, std::nullopt);
}

TEST(ApplySrtUrl, ARefusedStreamIdKeepsTheTypedOne) {
  // "%00" decodes to a zero byte. The id is refused whole, not cut to "x", and the old one stays.
  const Applied a = Apply("srt://h?streamid=x%00y");
  EXPECT_EQ(a.texts.streamId, "old-id");
}

}  // namespace
}  // namespace osmivane::srt
