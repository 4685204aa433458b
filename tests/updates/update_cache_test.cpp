// The shared cache file's text, what reading it back keeps and drops, and
// the 600-second hold with extreme times.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "services/updates/update_cache.h"

namespace quorvellan::updates {
namespace {

// Hand-built texts, round trips and boundary times go straight through UpdateCacheText,
// ParseUpdateCache and FetchedRecently, with no file, server or real clock involved. CacheWith
// lets a case put raw JSON into either member. The two members are judged apart: a bad feed falls
// back to the empty string while checked_at stays. Text that is damaged as a whole gives a default
// UpdateCache instead.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Both arguments are pasted in as raw JSON, so a case can pass a number, a string literal or
// broken text. The default feed is a JSON string that holds the document {}, not an object.
std::string CacheWith(const std::string& checkedAt, const std::string& feed = R"("{}")") {
  return R"({"version":1,"checked_at":)" + checkedAt + R"(,"feed":)" + feed + "}\n";
}

TEST(UpdateCacheTest, IsOneLineOfThreeMembers) {
  EXPECT_EQ(UpdateCacheText({1700000000, R"({"a":"b"})"}),
            "{\"version\":1,\"checked_at\":1700000000,\"feed\":\"{\\\"a\\\":\\\"b\\\"}\"}\n");
  EXPECT_EQ(UpdateCacheText({-5, ""}), "{\"version\":1,\"checked_at\":-5,\"feed\":\"\"}\n");
}

TEST(UpdateCacheTest, ReadsBackWhatItWrites) {
  // 2^62 and kMin are powers of two, which a double holds exactly. The third feed mixes quotes,
  // backslashes, a tab, CR LF and a two-byte character, all of which must come back byte for byte.
  const UpdateCache caches[] = {
      {0, ""},
      {kMin, "{}"},
      {int64_t{1} << 62, " {\"k\" :\t[\"\\\"q\\\\\", \"caf\xC3\xA9\", 1e5]}\r\n"},
  };
  for (const UpdateCache& cache : caches) EXPECT_EQ(ParseUpdateCache(UpdateCacheText(cache)), cache) << cache.feed;
}

// The feed may fill the HTTP ceiling; its quoted form may double. The cache
// must still read back, or every instance would fetch on every round.
TEST(UpdateCacheTest, ALargestFeedStaysReadable) {
  const std::string head = R"({"osmivane":{"version":"1.0.0","page":"/d"},"pad":")";
  // The loop leaves room for its own two bytes and the two closing ones, so the finished feed ends
  // at the ceiling or one byte below it.
  std::string feed = head;
  while (feed.size() + 2 + 2 <= kFeedMaxBytes) feed += "\\\"";  // each escape quotes to four bytes
  feed += "\"}";
  ASSERT_LE(feed.size(), kFeedMaxBytes);
  const std::string text = UpdateCacheText({1700000000, feed});
  // Shows that the text really is near the worst case; without this the upper bound below could
  // pass on a feed that hardly grew.
  EXPECT_GT(text.size(), 2 * (kFeedMaxBytes - 100));
  EXPECT_LE(text.size(), kUpdateCacheMaxBytes);
  EXPECT_EQ(ParseUpdateCache(text), (UpdateCache{1700000000, feed}));
}

// The cases fit a number read as a double: 1.7e9 is whole and counts, while kMax has no exact
// double and rounds up to 2^63. kMin converts exactly and stays.
TEST(UpdateCacheTest, CheckedAtCountsOnlyAsAWholeNumberInRange) {
  struct Case {
    const char* text;
    int64_t checkedAt;
  } cases[] = {
      {"1700000000", 1700000000},
      {"-1", -1},
      {"1.7e9", 1700000000},
      {"-9223372036854775808", kMin},
      {"9223372036854775807", 0},   // reads as 2^63, one beyond the range
      {"9223372036854775808", 0},
      {"-9223372036854777856", 0},  // the next double below -2^63
      {"1e19", 0},
      {"-1e19", 0},
      {"1e400", 0},
      {"-1e400", 0},
      {"1.5", 0},
      {"\"1700000000\"", 0},
      {"null", 0},
      {"[1]", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUpdateCache(CacheWith(c.text)).checkedAt, c.checkedAt) << c.text;
  EXPECT_EQ(ParseUpdateCache(R"({"feed":"{}"})").checkedAt, 0);
}

// The member must be a JSON string whose content is itself a JSON document, so a bare 5 or {} is
// dropped. The ceiling counts the unquoted bytes: kFeedMaxBytes - 1 spaces and a digit just fit.
TEST(UpdateCacheTest, AFeedCountsOnlyAsAJsonDocumentWithinTheCeiling) {
  struct Case {
    std::string feed;
    std::string kept;
  } cases[] = {
      {R"("{\"a\":1}")", R"({"a":1})"},
      {R"("[1,2]")", "[1,2]"},
      {R"("{")", ""},
      {R"("")", ""},
      {"5", ""},
      {"{}", ""},
      {"\"" + std::string(kFeedMaxBytes - 1, ' ') + "1\"", std::string(kFeedMaxBytes - 1, ' ') + "1"},
      {"\"" + std::string(kFeedMaxBytes, ' ') + "1\"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUpdateCache(CacheWith("7", c.feed)).feed, c.kept) << c.feed.substr(0, 40);
    // Dropping the feed must not drop the time, or the hold would be lost with it.
    EXPECT_EQ(ParseUpdateCache(CacheWith("7", c.feed)).checkedAt, 7);
  }
}

TEST(UpdateCacheTest, ADamagedFileGivesTheDefaults) {
  const std::string texts[] = {"", "{", "[]", "null", CacheWith("5") + "x",
                               std::string(kUpdateCacheMaxBytes + 1, ' ') + "{}"};
  for (const std::string& text : texts) EXPECT_EQ(ParseUpdateCache(text), UpdateCache{}) << text.substr(0, 40);
}

// An age of 0 to 599 seconds holds; 600 does not, nor does a time in the future. kMax - kMin does
// not fit in int64_t, so those pairs would overflow a plain subtraction.
TEST(UpdateCacheTest, HoldsBackForSixHundredSeconds) {
  const int64_t now = 1700000000;
  struct Case {
    int64_t checkedAt;
    int64_t now;
    bool recent;
  } cases[] = {
      {now - 599, now, true},  {now, now, true},        {now - 600, now, false},
      {now + 1, now, false},   {0, now, false},         {kMin, now, false},
      {kMax, now, false},      {kMin, kMax, false},     {kMax, kMin, false},
      {kMin, kMin + 599, true}, {kMax - 599, kMax, true},
  };
  for (const Case& c : cases) EXPECT_EQ(FetchedRecently(c.checkedAt, c.now), c.recent) << c.checkedAt << " " << c.now;
}

}  // namespace
}  // namespace quorvellan::updates
