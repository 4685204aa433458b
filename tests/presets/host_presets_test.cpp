// The preset operations through build/bin/osmivane-host, as scripts drive
// them: the real module, its preset interface through the VST3 ABI, message
// boxes printed and answered from the command line, two host processes
// saving one preset at once. The preset folder is the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "plugin/parameters.h"
#include "plugin/state_record.h"
#include "services/presets/preset_file.h"
#include "tests/support/host_program.h"

namespace osmivane {
namespace {

namespace fs = std::filesystem;

// XDG_DATA_HOME is set in the test process itself and the host processes inherit it, so their
// presets land in the test's own data folder, where Folder() looks for them.
class HostPresets : public osmivane::test::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DATA_HOME");
    HostProgramTest::TearDown();
  }
  fs::path Folder() const { return Path("data") / "Osmivane" / "Presets"; }
  // Takes the list by value because it puts the duration in front. Tests that need another
  // duration or real time call Run directly.
  osmivane::test::HostResult RunShort(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--seconds", "0.1"});
    return Run(args);
  }
};

TEST_F(HostPresets, SaveListLoadAndDeleteThroughThePlugInsOwnOperations) {
  // The port is set before the save and the list is printed after it, so the output must show the
  // save, the current name and the list in that order.
  const auto saved = RunShort({"--text", "send-srt-passphrase=secret-pw", "--set", "SRT port=9100",
                               "--preset-save", "Live: A/B", "--preset-list"});
  ASSERT_EQ(saved.exit, 0) << saved.err;
  EXPECT_TRUE(saved.Has("preset save \"Live: A/B\"\ncurrent preset: Live: A/B\npresets: 1\npreset \"Live: A/B\"\n"))
      << saved.out;
  PresetRecord record;
  std::string error;
  // The colon and the slash each become a dash in the file name, while the preset keeps its real
  // name in the listing.
  ASSERT_TRUE(ReadPreset(kPresetFormat, Folder() / "Live- A-B.osmpreset", record, error)) << error;
  iplug::IByteChunk chunk;
  chunk.PutBytes(record.state.data(), static_cast<int>(record.state.size()));
  StateRecord state;
  ASSERT_GE(ReadStateRecord(chunk, 0, state).end, 0);
  // The passphrase given on the command line must not reach the preset. The port beside it shows
  // that the other settings of the same run did.
  EXPECT_EQ(state.send.srtPassphrase, "");
  EXPECT_EQ(state.values[kSrtPort], 9100);

  // Loaded, the preset is current and unmodified; the change at 0.5 s marks
  // it (in real time, so that the idle work runs meanwhile).
  const auto loaded = Run({"--preset-load", "Live: A/B", "--set-at", "0.5:SRT port=9200", "--status-every",
                           "0.25", "--seconds", "1", "--realtime", "--print-params"});
  ASSERT_EQ(loaded.exit, 0) << loaded.err;
  EXPECT_TRUE(loaded.Has("param before 8 \"SRT port\" = \"9100\"")) << loaded.out;
  // The change comes at 0.5 s, so the status at 0.25 s falls before it and the one at 0.75 s after
  // it.
  EXPECT_TRUE(loaded.Has("status 0.250 preset: Live: A/B\n")) << loaded.out;
  EXPECT_TRUE(loaded.Has("status 0.750 preset: Live: A/B (modified)\n")) << loaded.out;

  // The load comes after the deletion in the same run, so the list still prints 0 presets before
  // the unknown name makes the process exit with 1.
  const auto deleted = RunShort({"--preset-delete", "Live: A/B", "--preset-list", "--preset-load", "Live: A/B"});
  EXPECT_EQ(deleted.exit, 1);
  EXPECT_TRUE(deleted.Has("presets: 0\n")) << deleted.out;
  EXPECT_NE(deleted.err.find("there is no preset named \"Live: A/B\""), std::string::npos) << deleted.err;
}

TEST_F(HostPresets, SaveAsAnotherPresetsNameIsAskedOnTheNextIdleTick) {
  ASSERT_EQ(RunShort({"--preset-save", "A", "--preset-save", "B"}).exit, 0);
  const std::string before = Slurp(Folder() / "A.osmpreset");
  const char* question = "message box \"Save preset\": A preset named \"A\" already exists. Replace it?";
  // A new process starts with no current preset, so saving as "A" counts as replacing another
  // preset and is parked. Without --answer the box is answered no, and the current name stays
  // empty.
  const auto no = RunShort({"--set", "SRT port=9300", "--preset-save-as", "A"});
  ASSERT_EQ(no.exit, 0) << no.err;
  EXPECT_TRUE(no.Has("preset save-as waits for the next idle tick\n" + std::string(question) +
                     " -> no\ncurrent preset: \n"))
      << no.out;
  EXPECT_EQ(Slurp(Folder() / "A.osmpreset"), before);
  // Port 9300 differs from what "A" was saved with, so a real replacement must change the bytes of
  // the file.
  const auto yes = RunShort({"--set", "SRT port=9300", "--preset-save-as", "A", "--answer", "yes"});
  ASSERT_EQ(yes.exit, 0) << yes.err;
  EXPECT_TRUE(yes.Has(std::string(question) + " -> yes\ncurrent preset: A\n")) << yes.out;
  EXPECT_NE(Slurp(Folder() / "A.osmpreset"), before);
}

TEST_F(HostPresets, ErrorsArePrintedAsTheMessageBoxesTheUserWouldSee) {
  fs::create_directories(Folder());
  std::ofstream(Folder() / "Cut.osmpreset") << "Osmivane preset 1\nname=Cut\nstate=MUtWUQMAAAA=\n";
  const auto r = RunShort({"--preset-load", "Cut"});
  // A file that cannot be loaded is told in a message box and the exit code stays 0, unlike a
  // preset name that does not exist, which gives 1.
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(r.Has("message box \"Load preset\": Could not load the preset: its state is damaged.\n"
                    "current preset: \n"))
      << r.out;
}

// Two host processes save one preset many times at once; the file is whole
// at the end and no temporary file of either writer is left.
TEST_F(HostPresets, TwoHostsSavingOnePresetAtOnce) {
  std::string command;
  for (const char* port : {"9001", "9002"}) {
    // Each host runs as a background job of one shell, so the two overlap; timeout ends a host
    // that hangs.
    command += "timeout 120 " + Quote(OSMIVANE_HOST_PATH) + " run " + Quote(OSMIVANE_BUNDLE_PATH) +
               " --seconds 0 --set 'SRT port=" + port + "'";
    for (int i = 0; i < 25; ++i) command += " --preset-save Shared";
    command += std::string(" >") + Quote(Path(std::string("out-") + port)) + " 2>&1 & ";
  }
  command += "wait";
  // A plain wait returns 0 whatever the jobs returned, so failed saves are looked for below as
  // message boxes in the output of each host.
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* port : {"9001", "9002"}) {
    EXPECT_EQ(Slurp(Path(std::string("out-") + port)).find("message box"), std::string::npos);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Shared.osmpreset"});
  const auto listed = RunShort({"--preset-load", "Shared", "--print-params"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  // Which host saves last is not fixed, so either port is right, but the file must hold one of
  // them and load.
  EXPECT_TRUE(listed.Has("param before 8 \"SRT port\" = \"9001\"") ||
              listed.Has("param before 8 \"SRT port\" = \"9002\""))
      << listed.out;
}

}  // namespace
}  // namespace osmivane
