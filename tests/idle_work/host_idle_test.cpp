// The idle work in osmivane-host, which runs the plug-in's 20 ms timer on its
// run loop with no editor: the track label, feed name and host colour through
// the channel context and through the REAPER interface, and changes while
// running.
#include <gtest/gtest.h>

#include "tests/support/host_program.h"

namespace osmivane::test {
namespace {

using HostIdle = HostProgramTest;

// The status lines the host prints once the audio reaches `at` seconds.
std::vector<std::string> Base() { return {"--lead-in", "0.1", "--seconds", "0.1", "--status-every", "0.1"}; }

// Each case starts the host afresh. The REAPER interface wins when it supplies a name, so
// "Ignored" never shows; without a track or the name function, the channel context is used
// instead. An index alone leaves the default title on the channel path, while a REAPER track
// number alone gives "#5".
TEST_F(HostIdle, TitleFeedNameAndColourThroughBothHostPaths) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Lines that must appear in the output; other output is allowed.
    std::vector<std::string> lines;
  } cases[] = {
      {"channel context", {"--track-name", "Vocals", "--track-index", "3", "--track-colour", "FFFFFF"},
       {"title: #3: Vocals", "feed name: Vocals", "host colour: #FFFFFF"}},
      {"channel context without a name", {"--track-index", "3"}, {"title: OSMIVANE", "feed name: Osmivane"}},
      {"channel colour with zero alpha", {"--track-name", "A", "--track-colour", "00336699"}, {"host colour: none"}},
      {"REAPER named track",
       {"--reaper", "--reaper-track-name", "Drums", "--reaper-track-number", "5", "--reaper-track-colour", "0A141E",
        "--track-name", "Ignored"},
       {"title: #5: Drums", "feed name: Drums", "host colour: #0A141E"}},
      {"REAPER unnamed track", {"--reaper", "--reaper-track-number", "5"}, {"title: #5", "feed name: Osmivane"}},
      {"REAPER without a track", {"--reaper-no-track", "--track-name", "Bus", "--track-index", "2"},
       {"title: #2: Bus", "feed name: Bus"}},
      {"REAPER without its name function",
       {"--reaper", "--reaper-track-name", "Drums", "--reaper-without", "GetSetMediaTrackInfo_String",
        "--track-name", "Bus", "--track-index", "2"},
       {"title: #2: Bus", "feed name: Bus"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = Base();
    args.insert(args.end(), c.args.begin(), c.args.end());
    const HostResult r = Run(args);
    // A failed run ends the whole test, so later cases are not tried, whereas a missing line below
    // is reported and the loop goes on.
    ASSERT_EQ(r.exit, 0) << c.what << "\n" << r.err;
    for (const std::string& line : c.lines) {
      // The newline is part of the match, so the expected "title: #5" is not satisfied by "title:
      // #5: Drums".
      EXPECT_TRUE(r.Has("status 0.100 " + line + "\n")) << c.what << ": " << line << "\n" << r.out;
    }
  }
}

TEST_F(HostIdle, FollowsTheTrackWhileRunning) {
  // The changes come at 0.1 s and the checks read the status at 0.6 s. In real time that leaves
  // half a second, about 25 ticks of the 20 ms timer, for the plug-in to notice them.
  const HostResult r = Run({"--realtime", "--seconds", "0.6", "--status-every", "0.3", "--track-name", "Vocals",
                            "--track-index", "3", "--change-at", "0.1:name=Lead vocals", "--change-at",
                            "0.1:colour=FF102030"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Only the name was changed, so the index 3 given at the start must still be in the title.
  EXPECT_TRUE(r.Has("status 0.600 title: #3: Lead vocals\n")) << r.out;
  // The colour argument leads with its alpha byte: FF102030 is opaque and shows as #102030.
  EXPECT_TRUE(r.Has("status 0.600 host colour: #102030\n")) << r.out;

  // The same timing through the REAPER interface, with name and number changed together, so the
  // title must pick up both.
  const HostResult reaper = Run({"--realtime", "--seconds", "0.6", "--status-every", "0.3", "--reaper",
                                 "--reaper-track-name", "Drums", "--reaper-track-number", "5", "--change-at",
                                 "0.1:reaper-name=Toms", "--change-at", "0.1:reaper-number=6"});
  ASSERT_EQ(reaper.exit, 0) << reaper.err;
  EXPECT_TRUE(reaper.Has("status 0.600 title: #6: Toms\n")) << reaper.out;
  EXPECT_TRUE(reaper.Has("status 0.600 feed name: Toms\n")) << reaper.out;
}

}  // namespace
}  // namespace osmivane::test
