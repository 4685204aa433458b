// The feed-name registry on its own: unique names among the instances of a
// process, numbered in claim order, kept while the wanted name stays.
#include <gtest/gtest.h>

#include "plugin/feed_name_registry.h"

namespace osmivane {
namespace {

// Only the addresses matter; the values are never read. The tests can share them because each one
// makes its own registry.
int a, b, c;  // three instances' identities

TEST(FeedNameRegistry, LaterClaimsOfATakenNameAreNumberedInOrder) {
  FeedNameRegistry registry;
  EXPECT_EQ(registry.Claim(&a, "Drums"), "Drums");
  EXPECT_EQ(registry.Claim(&b, "Drums"), "Drums 2");
  EXPECT_EQ(registry.Claim(&c, "Drums"), "Drums 3");
  // The holder of the plain name is contested too: what counts is sharing a wanted name, not
  // having a number.
  EXPECT_TRUE(registry.IsContested(&a));
  EXPECT_TRUE(registry.IsContested(&c));
  EXPECT_EQ(registry.Claim(&b, "Drums"), "Drums 2") << "a repeated claim keeps the name";
}

TEST(FeedNameRegistry, AnInstanceKeepsItsNumberedNameAfterThePlainOneGoes) {
  FeedNameRegistry registry;
  registry.Claim(&a, "Drums");
  registry.Claim(&b, "Drums");
  EXPECT_EQ(registry.Claim(&a, "Bass"), "Bass");
  // The plain name is free by now, but b still wants "Drums" and so keeps the name it was given.
  EXPECT_EQ(registry.Claim(&b, "Drums"), "Drums 2");
  EXPECT_FALSE(registry.IsContested(&a));
  EXPECT_FALSE(registry.IsContested(&b));
  registry.Remove(&a);
  EXPECT_EQ(registry.Claim(&b, "Drums"), "Drums 2");
  EXPECT_EQ(registry.Claim(&c, "Drums"), "Drums") << "the plain name is free again";
}

TEST(FeedNameRegistry, ChangingAwayAndBackGivesUpTheOldEntry) {
  FeedNameRegistry registry;
  registry.Claim(&a, "A");
  EXPECT_EQ(registry.Claim(&b, "A"), "A 2");
  // Wanting "B" gives up "A 2", so the next line is a new claim, numbered again because a still
  // holds "A".
  EXPECT_EQ(registry.Claim(&b, "B"), "B");
  EXPECT_EQ(registry.Claim(&b, "A"), "A 2");
}

TEST(FeedNameRegistry, ANumberedNameTakenAsAWantedNameIsSkipped) {
  FeedNameRegistry registry;
  registry.Claim(&a, "Drums 2");  // a track really named so
  registry.Claim(&b, "Drums");
  // b has the plain name and a's wanted name occupies "Drums 2", so the count moves on to 3.
  EXPECT_EQ(registry.Claim(&c, "Drums"), "Drums 3");
  EXPECT_FALSE(registry.IsContested(&a)) << "only equal wanted names clash";
}

TEST(FeedNameRegistry, NamesCompareAsBytes) {
  FeedNameRegistry registry;
  // The accented letter is the two UTF-8 bytes C3 A9. Neither a missing accent nor a different
  // case counts as the same name.
  registry.Claim(&a, "Caf\xC3\xA9");
  EXPECT_EQ(registry.Claim(&b, "Cafe"), "Cafe");
  EXPECT_EQ(registry.Claim(&c, "caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_FALSE(registry.IsContested(&b));
}

TEST(FeedNameRegistry, AnInstanceWithoutAnEntryIsNotContested) {
  FeedNameRegistry registry;
  registry.Claim(&a, "X");
  EXPECT_FALSE(registry.IsContested(&b));
  registry.Remove(&b);  // nothing to forget
  EXPECT_FALSE(registry.IsContested(&a));
}

}  // namespace
}  // namespace osmivane
