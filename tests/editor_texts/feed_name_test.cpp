// The feed-name record: which name shows, the note's two texts or the
// sender's error, and the warning's clash-before-numbered rule.
#include <gtest/gtest.h>

#include "editor/feed_name_binding.h"
#include "tests/editor_texts/plugin_seed.h"
#include "tests/support/channel_context.h"

namespace osmivane::editor_texts_test {
namespace {

constexpr const char* kFollows = "Follows the track name. Renaming the track renames the feed.";
constexpr const char* kNoName = "The host gives no track name, so the feed is called Osmivane.";
// This wording holds the names "Vocals" and "Vocals 2", so it fits only cases whose track is
// "Vocals" and whose feed was given the number 2.
constexpr const char* kClash =
    "Another Osmivane here also sends \"Vocals\". This one is \"Vocals 2\". After a reopen the two can swap: give "
    "the tracks unique names.";
constexpr const char* kNumbered =
    "Another program on this computer already sends \"Vocals 2\", so this one is numbered. Give the track a name "
    "of its own.";

// One table row: the inputs, the expected record and a label that becomes part of the test's name.
// Rows that leave out the last two inputs get them as false; those are the numbered flag, then the
// clash flag.
struct Case {
  const char* what;
  FeedNameSources in;
  stream_panel::FeedName out;
};

class FeedNameRules : public ::testing::TestWithParam<Case> {};

// The fields are compared one by one, so a failure tells which of them differs.
TEST_P(FeedNameRules, NameNoteAndWarning) {
  const stream_panel::FeedName out = FeedNameFrom(GetParam().in);
  EXPECT_EQ(out.name, GetParam().out.name);
  EXPECT_EQ(out.note, GetParam().out.note);
  EXPECT_EQ(out.warning, GetParam().out.warning);
  EXPECT_EQ(out.noteIsError, GetParam().out.noteIsError);
}

// The first three rows take away one name at a time: the published name wins, then the name asked
// for, then the host's track name. An error text replaces the note and sets noteIsError, while a
// warning can still stand beside it. "Osmivane " with a trailing space counts as a real track
// name, so the comparison with the default is exact. With both flags set, the clash text is the
// one shown.
INSTANTIATE_TEST_SUITE_P(
    Rows, FeedNameRules,
    ::testing::Values(
        Case{"published", {"Vocals", "HOST (Vocals 2)", "Vocals 2", "", ndi::kNdiSendSending}, {"HOST (Vocals 2)", kFollows, "", false}},
        Case{"asked", {"Vocals", "", "Vocals 2", "", ndi::kNdiSendStarting}, {"Vocals 2", kFollows, "", false}},
        Case{"host", {"Vocals", "", "", "", ndi::kNdiSendIdle}, {"Vocals", kFollows, "", false}},
        Case{"no track name", {"Osmivane", "", "", "", ndi::kNdiSendIdle}, {"Osmivane", kNoName, "", false}},
        Case{"not the product name", {"Osmivane ", "", "", "", ndi::kNdiSendIdle}, {"Osmivane ", kFollows, "", false}},
        Case{"unavailable", {"Vocals", "", "Vocals 2", "No NDI runtime.", ndi::kNdiSendUnavailable, true, false},
             {"Vocals 2", "No NDI runtime.", kNumbered, true}},
        Case{"retrying", {"Vocals", "", "Vocals", "Could not publish.", ndi::kNdiSendRetrying}, {"Vocals", "Could not publish.", "", true}},
        Case{"clash", {"Vocals", "", "Vocals 2", "", ndi::kNdiSendSending, false, true}, {"Vocals 2", kFollows, kClash, false}},
        Case{"numbered", {"Vocals", "", "Vocals 2", "", ndi::kNdiSendSending, true, false}, {"Vocals 2", kFollows, kNumbered, false}},
        Case{"both: clash only", {"Vocals", "", "Vocals 2", "", ndi::kNdiSendSending, true, true}, {"Vocals 2", kFollows, kClash, false}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      // GoogleTest takes only letters, digits and underscores in these names and they must be
      // unique: "both: clash only" becomes "both__clash_only". The cast is needed because isalnum
      // is undefined for negative char values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(FeedNameBinding, ReadsTheSenderAndTheHostTrack) {
  Seeded s;
  s.p.SetChannelContext(osmivane::test::Channel("Choir", 3));
  // The seam takes the name asked for, the published name and the numbered flag. The expected
  // warning quotes the first, "Choir", while the name shown is the second.
  ndi::TestSeam::Names(s.NdiSender(), "Choir", "HOST (Choir 1)", true);
  ndi::TestSeam::Set(s.NdiSender(), ndi::kNdiSendSending, 1);
  const stream_panel::FeedName out = FeedNameBinding(s.p);
  EXPECT_EQ(out.name, "HOST (Choir 1)");
  EXPECT_EQ(out.note, kFollows);
  EXPECT_EQ(out.warning, "Another program on this computer already sends \"Choir\", so this one is numbered. Give the "
                         "track a name of its own.");
}

// Two instances of this process on tracks of the same name: the registry
// numbers the second and both editors warn of the clash.
TEST(FeedNameBinding, TwoInstancesWithOneTrackNameBothWarnOfTheClash) {
  Seeded first;
  Seeded second;
  // During this loop the first instance does its idle work before the second has a track name, so
  // it cannot know of the clash yet.
  for (Seeded* s : {&first, &second}) {
    s->Param(kMode, 0).Param(kNdi, 1);
    s->p.SetChannelContext(osmivane::test::Channel("Vocals", 2));
    s->p.OnIdle();
  }
  // A second idle pass lets the first instance notice the other one; without it the check of its
  // warning would rest on what it knew before the clash.
  first.p.OnIdle();
  const stream_panel::FeedName one = FeedNameBinding(first.p);
  const stream_panel::FeedName two = FeedNameBinding(second.p);
  EXPECT_EQ(two.warning, kClash);
  // Only the presence of a warning is checked here, since kClash names the feed "Vocals 2", which
  // is the second instance's name.
  EXPECT_NE(one.warning, "") << "the first instance is told too";
  EXPECT_NE(one.name, two.name);
}

}  // namespace
}  // namespace osmivane::editor_texts_test
