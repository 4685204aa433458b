#include "transport/srt/srt_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace osmivane::srt {
namespace {

using std::nullopt;
using std::optional;
using std::string;

struct UrlCase {
  const char* text;
  string host;
  optional<int32_t> port;
  optional<int32_t> latency = nullopt;
  optional<string> streamId = nullopt;
  optional<string> passphrase = nullopt;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseSrtUrlTable : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseSrtUrlTable, GivesHostPortAndQueryKeys) {
  const UrlCase& c = GetParam();
  const SrtUrl url = ParseSrtUrl(c.text);
  EXPECT_EQ(url.host, c.host);
  EXPECT_EQ(url.port, c.port);
  EXPECT_EQ(url.latency, c.latency);
  EXPECT_EQ(url.streamId, c.streamId);
  EXPECT_EQ(url.passphrase, c.passphrase);
}

INSTANTIATE_TEST_SUITE_P(
    PlainHosts, ParseSrtUrlTable,
    testing::Values(UrlCase{"", "", nullopt}, UrlCase{"studio-pc", "studio-pc", nullopt},
                    UrlCase{"192.168.1.20", "192.168.1.20", nullopt},
                    UrlCase{"  192.168.1.20:9000\r\n", "192.168.1.20", 9000},
                    UrlCase{"host name", "host name", nullopt},
                    UrlCase{"10.0.0.1:0", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1:1", "10.0.0.1", 1},
                    UrlCase{"10.0.0.1:65535", "10.0.0.1", 65535},
                    UrlCase{"10.0.0.1:65536", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1:90x", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1:", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1:+90", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1: 90", "10.0.0.1", nullopt},
                    UrlCase{"10.0.0.1:000009000", "10.0.0.1", 9000},
                    UrlCase{"10.0.0.1:0000009000", "10.0.0.1", nullopt},  // 10 digits
                    // Without the scheme "?" and "/" are ordinary characters.
                    UrlCase{"host:9000?streamid=a", "host", nullopt},
                    UrlCase{"host/path", "host/path", nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Ipv6, ParseSrtUrlTable,
    testing::Values(UrlCase{"[fe80::1]:9000", "fe80::1", 9000}, UrlCase{"[::1]", "::1", nullopt},
                    UrlCase{"[::1]9000", "::1", nullopt}, UrlCase{"fe80::1", "fe80::1", nullopt},
                    UrlCase{"fe80::1:9000", "fe80::1:9000", nullopt},
                    UrlCase{"[fe80::1:9000", "[fe80::1:9000", nullopt},
                    UrlCase{"srt://[2001:db8::5]:7001?latency=120", "2001:db8::5", 7001, 120}));

INSTANTIATE_TEST_SUITE_P(
    Scheme, ParseSrtUrlTable,
    testing::Values(UrlCase{"srt://10.1.2.3:9000", "10.1.2.3", 9000},
                    UrlCase{"SRT://10.1.2.3:9000", "10.1.2.3", 9000},
                    UrlCase{"Srt://studio.local:4200", "studio.local", 4200},
                    UrlCase{"srt://", "", nullopt}, UrlCase{"srt:/", "srt", nullopt},
                    UrlCase{"srt://host:9000/live/path", "host", 9000},
                    UrlCase{"srt:///live", "", nullopt},
                    UrlCase{"srt://host/p?latency=300", "host", nullopt, 300},
                    UrlCase{"srt://host?q=a/b:1", "host", nullopt},
                    UrlCase{"  srt://host:9000?streamid=x  ", "host", 9000, nullopt, "x"}));

INSTANTIATE_TEST_SUITE_P(
    Query, ParseSrtUrlTable,
    testing::Values(
        UrlCase{"srt://h:1?mode=caller&streamid=feed&passphrase=0123456789", "h", 1, nullopt, "feed",
                "0123456789"},
        UrlCase{"srt://h:1?PASSPHRASE=Secret-Key1&StreamID=Live&Latency=250", "h", 1, 250, "Live",
                "Secret-Key1"},
        UrlCase{"srt://h?streamid=", "h", nullopt, nullopt, ""},
        UrlCase{"srt://h?streamid=a&streamid=b", "h", nullopt, nullopt, "b"},
        UrlCase{"srt://h?streamid=a=b", "h", nullopt, nullopt, "a=b"},
        UrlCase{"srt://h?streamid", "h", nullopt}, UrlCase{"srt://h?&&=x&", "h", nullopt},
        UrlCase{"srt://h?", "h", nullopt},
        UrlCase{"srt://h?stream%49D=x", "h", nullopt, nullopt, "x"},  // key decoded, then lower-cased
        UrlCase{"srt://h?streamid=%23!%3Aroom%20one", "h", nullopt, nullopt, "#!:room one"},
        UrlCase{"srt://h?passphrase=a+b%2Bc", "h", nullopt, nullopt, nullopt, "a+b+c"},
        UrlCase{"srt://ab%63d:9000", "abcd", 9000}));

INSTANTIATE_TEST_SUITE_P(
    Latency, ParseSrtUrlTable,
    testing::Values(UrlCase{"srt://h?latency=250", "h", nullopt, 250},
                    UrlCase{"srt://h?latency=8000", "h", nullopt, 8000},
                    UrlCase{"srt://h?latency=8001", "h", nullopt, 8},
                    UrlCase{"srt://h?latency=250000", "h", nullopt, 250},
                    UrlCase{"srt://h?latency=120499", "h", nullopt, 120},
                    UrlCase{"srt://h?latency=120500", "h", nullopt, 121},
                    UrlCase{"srt://h?latency=999999999", "h", nullopt, 1000000},
                    UrlCase{"srt://h?latency=0", "h", nullopt, 0},
                    UrlCase{"srt://h?latency=-5", "h", nullopt},
                    UrlCase{"srt://h?latency=1000000000", "h", nullopt},
                    UrlCase{"srt://h?latency=300&latency=x", "h", nullopt, 300}));

// A decoded NUL or control byte never reaches name resolution or a socket
// option: "evil%00.good" must not be called as "evil".
INSTANTIATE_TEST_SUITE_P(
    ControlBytesRefused, ParseSrtUrlTable,
    testing::Values(UrlCase{"srt://evil%00.good:9000", "", 9000},
                    UrlCase{"evil%0a.good", "", nullopt}, UrlCase{"srt://a%7Fb", "", nullopt},
                    UrlCase{"srt://h?streamid=a%00b", "h", nullopt},
                    UrlCase{"srt://h?streamid=ok&streamid=bad%0D", "h", nullopt, nullopt, "ok"},
                    UrlCase{"srt://h?passphrase=0123456789%09", "h", nullopt},
                    UrlCase{"srt://h%C3%A9?streamid=caf%C3%A9", "h\xC3\xA9", nullopt, nullopt,
                            "caf\xC3\xA9"}));

TEST(ParseSrtUrl, KeepsAnEmbeddedNulOutOfAPlainHost) {
  const std::string text("evil\0.good", 10);
  EXPECT_EQ(ParseSrtUrl(text).host, "");
}

TEST(PercentDecode, ReplacesOnlyCompleteHexEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%41", "A"},     {"%4a%4A", "JJ"}, {"100%", "100%"}, {"%4", "%4"},   {"a%4", "a%4"},
      {"%zz", "%zz"},   {"%4g", "%4g"},   {"%%41", "%A"},   {"a+b", "a+b"}, {"%2541", "%41"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
}

TEST(PercentEncode, KeepsUnreservedAndEscapesEveryOtherByteInUpperCase) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("a b/c?d&e=f%"), "a%20b%2Fc%3Fd%26e%3Df%25");
  EXPECT_EQ(PercentEncode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(PercentEncode(std::string("\0\xff", 2)), "%00%FF");
}

TEST(MakeSrtAddress, WritesSchemeHostAndPort) {
  EXPECT_EQ(MakeSrtAddress("192.168.1.5", 9000), "srt://192.168.1.5:9000");
}

TEST(MakeSrtCallerUrl, WritesValuesRawButForWhatWouldEndOrSplitTheQuery) {
  struct Case {
    const char* streamId;
    const char* passphrase;
    const char* url;
  } cases[] = {
      {"", "", "srt://10.0.0.2:9001?mode=caller"},
      {"live/1", "", "srt://10.0.0.2:9001?mode=caller&streamid=live/1"},
      {"", "pass word!1", "srt://10.0.0.2:9001?mode=caller&passphrase=pass word!1"},
      {"#!::r=live/a,m=publish", "", "srt://10.0.0.2:9001?mode=caller&streamid=#!::r=live/a,m=publish"},
      {"caf\xC3\xA9@studio", "", "srt://10.0.0.2:9001?mode=caller&streamid=caf\xC3\xA9@studio"},
      {"a&b=c", "100% sure?", "srt://10.0.0.2:9001?mode=caller&streamid=a%26b=c&passphrase=100%25 sure?"},
      {"tab\there", "", "srt://10.0.0.2:9001?mode=caller&streamid=tab%09here"},
      {"", "ends in two  ", "srt://10.0.0.2:9001?mode=caller&passphrase=ends in two%20%20"},
      {"inner space ", "x", "srt://10.0.0.2:9001?mode=caller&streamid=inner space &passphrase=x"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeSrtCallerUrl("10.0.0.2", 9001, c.streamId, c.passphrase), c.url);
}

TEST(MakeSrtCallerUrl, ComesBackUnchangedThroughTheParser) {
  struct Case {
    const char* streamId;
    const char* passphrase;
  } cases[] = {
      {"", ""},
      {"#!::r=live/feed,m=publish", "correct horse battery"},
      {"Caf\xC3\xA9 & Bar=1", "p\xC3\xA4sswort-%41+?"},
      {"a", "0123456789012345678901234567890123456789012345678901234567890123456789012345678"},
      {"100%25 & more", " leading and trailing  "},
      {"  ", "a%41+b"},
  };
  for (const Case& c : cases) {
    const SrtUrl url = ParseSrtUrl(MakeSrtCallerUrl("192.168.7.40", 4321, c.streamId, c.passphrase));
    EXPECT_EQ(url.host, "192.168.7.40");
    EXPECT_EQ(url.port, 4321);
    EXPECT_EQ(url.latency, nullopt);
    EXPECT_EQ(url.streamId.value_or(""), c.streamId);
    EXPECT_EQ(url.passphrase.value_or(""), c.passphrase);
    EXPECT_EQ(url.streamId.has_value(), *c.streamId != '\0');
  }
}

}  // namespace
}  // namespace osmivane::srt
