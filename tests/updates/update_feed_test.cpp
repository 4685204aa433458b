// What the maker's feed offers: version texts, page paths, and feeds whose
// entry is missing, mistyped or hostile.
#include <gtest/gtest.h>

#include <string>

#include "services/updates/parse_version.h"
#include "services/updates/update_feed.h"

namespace quorvellan::updates {
namespace {

// Passes small JSON texts to ParseVersion and EvaluateFeed and judges only what they return, with
// no network, file or clock involved. Feeds are put together by joining strings: an entry is built
// first and then wrapped in a document where another product's entry, version 9.9.9, comes first,
// so an evaluation that ignored the product key would be noticed. The version and page tables vary
// one part and keep the rest of the entry good, so a lost offer can be traced to that part.
std::string Feed(const std::string& entry) { return R"({"other":{"version":"9.9.9","page":"/o"},"osmivane":)" + entry + "}"; }
// Nothing is escaped here, so the arguments must already be valid inside a JSON string. An escape
// written in a page case is decoded by the feed's parser and not before.
std::string Entry(const std::string& version, const std::string& page) {
  return R"({"version":")" + version + R"(","page":")" + page + R"("})";
}

// The limit is on digits, not on value: 0010 is read as 10, while 00010 has the same value but
// five digits and is refused. That makes 9999 the highest number a part can hold.
TEST(ParseVersionTest, ThreePartsOfOneToFourDigits) {
  struct Case {
    const char* text;
    std::optional<Version> version;
  } cases[] = {
      {"0.6.3", Version{0, 6, 3}},     {"0.6.10", Version{0, 6, 10}}, {"0010.0.0", Version{10, 0, 0}},
      {"00010.0.0", std::nullopt},  {"9999.9999.9999", Version{9999, 9999, 9999}},
      {"10000.0.0", std::nullopt},     {"1.0", std::nullopt},         {"1.0.0.0", std::nullopt},
      {"v1.0.0", std::nullopt},        {"1.0.0 ", std::nullopt},      {" 1.0.0", std::nullopt},
      {"1..0", std::nullopt},          {"1.0.", std::nullopt},        {".1.0.0", std::nullopt},
      {"", std::nullopt},              {"1.-1.0", std::nullopt},      {"1.0.0-beta", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVersion(c.text), c.version) << c.text;
}

// Parts are compared as numbers from left to right: 0.6.10 is newer than 0.6.3 although it sorts
// earlier as text, and 0.5.99 is older because 5 is below 6.
TEST(UpdateFeedTest, OffersOnlyANewerVersion) {
  struct Case {
    const char* version;
    bool offered;
  } cases[] = {{"0.6.3", false}, {"0.6.2", false}, {"0.5.99", false}, {"0.6.4", true}, {"0.6.10", true},
               {"0.10.0", true}, {"1.0.0", true},  {"1.0", false},    {"1.0.0.0", false}, {"x1.0.0", false},
               {"10000.0.0", false}};
  for (const Case& c : cases) {
    const auto offer = EvaluateFeed(Feed(Entry(c.version, "/download")), "osmivane", "0.6.3");
    ASSERT_EQ(offer.has_value(), c.offered) << c.version;
    if (offer) {
      EXPECT_EQ(*offer, (UpdateInfo{c.version, "https://quorvellan.com/download"}));
    }
  }
  EXPECT_FALSE(EvaluateFeed(Feed(Entry("1.0.0", "/download")), "osmivane", "0.6"))
      << "a current version that does not parse offers nothing";
}

// The length limit counts the leading slash: a slash and 99 letters make 100 characters and pass,
// one letter more is refused.
TEST(UpdateFeedTest, PagesStayOnTheMakersSite) {
  struct Case {
    std::string page;
    bool accepted;
  } cases[] = {
      {"/download", true},
      {"/products/a-b_c#top", true},
      {"/", true},
      {"/" + std::string(99, 'a'), true},
      {"/" + std::string(100, 'a'), false},
      {"", false},
      {"//evil.example/download", false},
      {"download", false},
      {"https://evil.example/", false},
      {"/download.exe", false},
      {"/download?from=feed", false},
      {"/%2F%2Fevil", false},
      {"/@evil.example", false},
      {"/a\\\\b", false},  // a backslash, escaped for JSON
      {"/a b", false},
      {"/caf\\u00e9", false},
  };
  for (const Case& c : cases) {
    const auto offer = EvaluateFeed(Feed(Entry("1.0.0", c.page)), "osmivane", "0.6.3");
    ASSERT_EQ(offer.has_value(), c.accepted) << c.page;
    if (offer) {
      EXPECT_EQ(offer->url, "https://quorvellan.com" + c.page);
    }
  }
}

TEST(UpdateFeedTest, AnEntryThatIsMissingOrMistypedOffersNothing) {
  // Several texts hold a good entry where it must not be found: inside an array, under a name in
  // another letter case, or after a null of the same name. Others have the right entry in a
  // document that is damaged as a whole, by a missing brace or by text after the end.
  const char* feeds[] = {
      R"({})",
      R"([{"osmivane":{"version":"1.0.0","page":"/d"}}])",
      R"({"Osmivane":{"version":"1.0.0","page":"/d"}})",
      R"({"osmivane":"1.0.0"})",
      R"({"osmivane":null,"osmivane":{"version":"1.0.0","page":"/d"}})",
      R"({"osmivane":{"version":1.0,"version":"1.0.0","page":"/d"}})",
      R"({"osmivane":{"version":"1.0.0","page":["/d"]}})",
      R"({"osmivane":{"version":"1.0.0"}})",
      R"({"osmivane":{"page":"/d"}})",
      R"({"osmivane":{"version":"1.0.0","page":"/d"})",
      R"({"osmivane":{"version":"1.0.0","page":"/d"}} trailing)",
      "",
  };
  for (const char* feed : feeds) EXPECT_FALSE(EvaluateFeed(feed, "osmivane", "0.6.3")) << feed;
  // The first member of a name counts; a later one never replaces it.
  EXPECT_TRUE(EvaluateFeed(R"({"osmivane":{"version":"1.0.0","page":"/d","version":5}})", "osmivane", "0.6.3"));
}

TEST(UpdateFeedTest, AFeedBeyondTheCeilingOffersNothing) {
  const std::string entry = R"({"osmivane":{"version":"1.0.0","page":"/d"},"pad":")";
  // The 2 taken off makes room for the closing quote and brace, so the feed is exactly as long as
  // the ceiling allows.
  std::string feed = entry + std::string(kFeedMaxBytes - entry.size() - 2, 'p') + "\"}";
  ASSERT_EQ(feed.size(), kFeedMaxBytes);
  EXPECT_TRUE(EvaluateFeed(feed, "osmivane", "0.6.3"));
#pragma GCC diagnostic push
// GCC 12 misreads libstdc++'s string code inlined here (a known false positive).
#pragma GCC diagnostic ignored "-Wrestrict"
  feed.insert(entry.size(), "p");
#pragma GCC diagnostic pop
  // The extra byte went into the padding, so the JSON is still valid and only the length differs
  // from the accepted feed.
  EXPECT_FALSE(EvaluateFeed(feed, "osmivane", "0.6.3"));
}

}  // namespace
}  // namespace quorvellan::updates
