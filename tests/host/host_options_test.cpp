// The host's command line: what each option sets, and what it refuses.

#include <gtest/gtest.h>

#include "tools/host/host_options.h"

namespace osmivane::host {
namespace {

// Checks the command-line parser alone, without starting a host or opening a file, so the bundle
// names are only text. ParseRun puts the run command and a bundle in front of the options under
// test and returns the parsed run settings. If parsing fails it records the error and returns
// default settings, so a test goes on to its own checks instead of reading an empty optional. The
// last test covers the other side: argument lists that must give no command but an error text.
RunOptions ParseRun(std::vector<std::string> args) {
  args.insert(args.begin(), {"run", "B.vst3"});
  const ParseResult r = ParseCommandLine(args);
  EXPECT_TRUE(r.command) << r.error;
  return r.command ? r.command->run : RunOptions{};
}

TEST(HostOptions, ContractOptionsOfRun) {
  // One long command line also shows that the options do not disturb each other.
  const RunOptions o = ParseRun({"--rate", "44100", "--channels", "6", "--block", "128", "--set", "Mode=Receive",
                                 "--set", "3=40 ms · 1920", "--load-state", "in.bin", "--save-state", "out.bin",
                                 "--tone", "997", "--seconds", "2.5", "--realtime", "--output", "o.wav",
                                 "--track-name", "Bass", "--track-colour", "FF8000", "--status-every", "0.5"});
  EXPECT_EQ(o.bundle, "B.vst3");
  EXPECT_EQ(o.rate, 44100.0);
  EXPECT_EQ(o.channels, 6);
  EXPECT_EQ(o.block, 128);
  // Repeated --set options add up in the order given. The ASSERT guards the indexing below.
  ASSERT_EQ(o.sets.size(), 2u);
  EXPECT_EQ(o.sets[0].name, "Mode");
  EXPECT_EQ(o.sets[0].value, "Receive");
  // The number is kept as text here; parsing does not decide whether it is an id or a name.
  EXPECT_EQ(o.sets[1].name, "3");
  EXPECT_EQ(o.sets[1].value, "40 ms · 1920");
  EXPECT_EQ(o.loadState, "in.bin");
  EXPECT_EQ(o.saveState, "out.bin");
  EXPECT_EQ(o.source, RunOptions::kTone);
  EXPECT_EQ(o.toneHz, 997.0);
  EXPECT_EQ(o.seconds, 2.5);
  EXPECT_TRUE(o.realtime);
  EXPECT_EQ(o.output, "o.wav");
  EXPECT_EQ(o.trackName, "Bass");
  // Six digits are taken as an opaque colour, so FF is put in front: FF8000 becomes FFFF8000.
  EXPECT_EQ(o.trackColour, 0xFFFF8000u);
  EXPECT_EQ(o.statusEvery, 0.5);
}

TEST(HostOptions, ChannelContextAndReaperTrack) {
  const RunOptions o = ParseRun({"--track-index", "3", "--track-colour", "80112233", "--reaper-track-name", "Vox",
                                 "--reaper-track-number", "5", "--reaper-track-colour", "#0A0B0C",
                                 "--reaper-without", "ColorFromNative"});
  EXPECT_EQ(o.trackIndex, 3);
  // Eight digits already carry their alpha byte, here 80, and are kept as they are.
  EXPECT_EQ(o.trackColour, 0x80112233u);
  // Plain --reaper was not given, so an option about the REAPER track is enough to turn the
  // interface on.
  EXPECT_TRUE(o.reaper);
  EXPECT_TRUE(o.reaperTrack.exists);
  EXPECT_EQ(o.reaperTrack.name, "Vox");
  EXPECT_EQ(o.reaperTrack.number, 5);
  // Stored in REAPER's native form, with the leading # accepted and dropped.
  EXPECT_EQ(o.reaperTrack.nativeColour, NativeColour(0x0A0B0C));
  EXPECT_EQ(o.reaperWithheld.count("ColorFromNative"), 1u);
  EXPECT_FALSE(ParseRun({"--reaper-no-track"}).reaperTrack.exists);
}

TEST(HostOptions, TimedChanges) {
  // The entries are deliberately not in time order: the --set-at for 0.25 s comes last.
  const RunOptions o = ParseRun({"--change-at", "1.5:name=Lead: vox", "--change-at", "2:colour=none",
                                 "--change-at", "3:index=7", "--change-at", "4:reaper-colour=FFFFFF",
                                 "--set-at", "0.25:Mode=Receive"});
  // --change-at and --set-at share one list, which keeps the order of the command line and is not
  // sorted by time.
  ASSERT_EQ(o.changes.size(), 5u);
  EXPECT_EQ(o.changes[0].kind, TimedChange::kTrackName);
  EXPECT_EQ(o.changes[0].seconds, 1.5);
  // Only the first colon separates the time from the change, so a later one stays part of the
  // name.
  EXPECT_EQ(o.changes[0].text, "Lead: vox");
  EXPECT_EQ(o.changes[1].kind, TimedChange::kTrackColour);
  // "none" is stored as an absent colour, which differs from black.
  EXPECT_FALSE(o.changes[1].colour);
  EXPECT_EQ(o.changes[2].number, 7);
  EXPECT_EQ(o.changes[3].kind, TimedChange::kReaperColour);
  // No alpha byte is added here, unlike for the colour of the channel context.
  EXPECT_EQ(o.changes[3].colour, 0xFFFFFFu);
  EXPECT_EQ(o.changes[4].kind, TimedChange::kParam);
  EXPECT_EQ(o.changes[4].param.name, "Mode");
  EXPECT_EQ(o.changes[4].param.value, "Receive");
}

TEST(HostOptions, PresetActionsKeepTheirOrder) {
  // The load action is given an empty name on purpose: an empty argument is a valid value and must
  // not be taken for a missing one.
  const RunOptions o = ParseRun({"--preset-save", "Live: A/B", "--preset-list", "--preset-save-as", "x",
                                 "--preset-load", "", "--preset-delete", "Old", "--answer", "yes"});
  // Actions of different kinds go into one list, because saving before deleting is not the same as
  // deleting before saving.
  ASSERT_EQ(o.presets.size(), 5u);
  const PresetAction::Kind kinds[] = {PresetAction::kSave, PresetAction::kList, PresetAction::kSaveAs,
                                      PresetAction::kLoad, PresetAction::kDelete};
  // Runs parallel to kinds. The second entry is empty because --preset-list takes no name, the
  // fourth because an empty one was passed.
  const char* names[] = {"Live: A/B", "", "x", "", "Old"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(o.presets[i].kind, kinds[i]) << i;
    EXPECT_EQ(o.presets[i].name, names[i]) << i;
  }
  EXPECT_TRUE(o.answerYes);
  // Without --answer the reply is not yes, so agreement has to be asked for.
  EXPECT_FALSE(ParseRun({}).answerYes);
}

TEST(HostOptions, InfoTakesItsBundleAndClass) {
  const ParseResult r = ParseCommandLine({"info", "X.vst3", "--class", "Osmivane"});
  ASSERT_TRUE(r.command);
  // The kind tells which part of the command is filled in; for info that is the info member, not
  // run.
  EXPECT_EQ(r.command->kind, Command::kInfo);
  EXPECT_EQ(r.command->info.bundle, "X.vst3");
  EXPECT_EQ(r.command->info.className, "Osmivane");
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  // Some rows differ from a valid line in a single detail. A colour of 12345 has five digits where
  // six or eight are accepted, and a reaper-colour with eight digits is refused because it has no
  // place for alpha. The row with info and --tone shows that an option of run is unknown to the
  // other command.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"play", "B"},
      {"run"},
      {"run", "B", "C"},
      {"run", "B", "--rate"},
      {"run", "B", "--rate", "fast"},
      {"run", "B", "--channels", "0"},
      {"run", "B", "--block", "0"},
      {"run", "B", "--set", "Mode"},
      {"run", "B", "--set", "=1"},
      {"run", "B", "--seconds", "-1"},
      {"run", "B", "--tone", "0"},
      {"run", "B", "--track-colour", "red"},
      {"run", "B", "--track-colour", "12345"},
      {"run", "B", "--change-at", "x:name=a"},
      {"run", "B", "--change-at", "1:size=3"},
      {"run", "B", "--change-at", "1:reaper-colour=80FFFFFF"},
      {"run", "B", "--status-every", "0"},
      {"run", "B", "--realtime", "--offline"},
      {"run", "B", "--frobnicate"},
      {"run", "B", "--preset-save"},
      {"run", "B", "--answer", "maybe"},
      {"info", "B", "--tone", "1"},
  };
  for (const auto& args : bad) {
    const ParseResult r = ParseCommandLine(args);
    // The arguments are joined into a label, since a failure inside the loop would not otherwise
    // tell which row it came from.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // Both halves matter: a refusal must give no command, and it must also say why.
    EXPECT_FALSE(r.command) << joined;
    EXPECT_FALSE(r.error.empty()) << joined;
  }
}

}  // namespace
}  // namespace osmivane::host
