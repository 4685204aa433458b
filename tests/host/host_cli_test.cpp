// osmivane-host driving the real Osmivane module, as scripts and later tests
// drive it: the info it prints, audio passed through bit for bit, state saved
// and restored through getState/setState, and clear failures.

#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_program.h"
#include "tests/support/tone.h"
#include "tools/host/wav_reader.h"
#include "tools/host/wav_writer.h"

namespace osmivane::host {
namespace {

namespace fs = std::filesystem;

using Result = osmivane::test::HostResult;
using HostCli = osmivane::test::HostProgramTest;
using osmivane::test::HostProgramTest;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The parameter table's row of a parameter, split at its tabs.
std::vector<std::string> Row(const std::string& info, const std::string& name) {
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    // Other lines of the output are passed over because they do not split into 12 cells with the
    // name in the third. An unknown name gives an empty row, so check the size before using a
    // column. getline yields no cell after a final tab, so a row whose last cell is empty would
    // not match.
    if (cells.size() == 12 && cells[2] == name) return cells;
  }
  return {};
}

void ExpectSameBits(const WavAudio& a, const WavAudio& b) {
  ASSERT_EQ(a.channels, b.channels);
  ASSERT_EQ(a.sampleRate, b.sampleRate);
  // The loop below indexes both files with one counter, so the sizes have to match first. A failed
  // ASSERT leaves just this helper; the calling test goes on.
  ASSERT_EQ(a.samples.size(), b.samples.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    // Comparing bits and not values matters twice: a NaN is unequal to itself as a float, and -0.0
    // equals 0.0 though the bits differ. Counting gives one failure with a total instead of one
    // for each sample.
    if (std::bit_cast<uint32_t>(a.samples[i]) != std::bit_cast<uint32_t>(b.samples[i])) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

WavAudio ReadBack(const fs::path& path) {
  WavReadResult r = ReadWavFile(path.string());
  // ASSERT cannot be used in a function that returns a value. A file that cannot be read is
  // reported here, and the caller gets an empty WavAudio to go on with.
  EXPECT_TRUE(r.audio) << r.error;
  return r.audio.value_or(WavAudio{});
}

// ---- info ------------------------------------------------------------------

TEST_F(HostCli, InfoShowsTheFactoryTheClassAndTheParameters) {
  const Result r = Host({"info", OSMIVANE_BUNDLE_PATH});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* line : {"  vendor: Quorvellan", "  flags: 16", "  name: Osmivane", "  category: Audio Module Class",
                           "  sub-categories: Fx|Network", "  version: 0.6.3", "  sdk version: VST 3.8.1",
                           "  class id: F2AEE70D00DE4F4E51766C6E51764B72", "parameters of Osmivane: 23"}) {
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
  struct Cell {
    const char* name;
    size_t column;  // 6: at default, 7: at 0, ..., 11: at 1
    const char* text;
  };
  // The buffer texts give a time and the same length in samples at 48000 Hz: 40 ms are 1920 and 80
  // ms are 3840. Mode is read at both its default and its top value, which tells the two columns
  // apart.
  for (const Cell& c : {Cell{"Bypass", 7, "off"}, Cell{"Bypass", 11, "on"}, Cell{"NDI level", 7, "-inf"},
                        Cell{"NDI buffer", 6, "40 ms · 1920"}, Cell{"Mode", 11, "Receive"},
                        Cell{"Mode", 6, "Send"}, Cell{"SRT bitrate", 6, "auto 192 kbps"},
                        Cell{"Receive buffer", 6, "80 ms · 3840"}, Cell{"Host bypass", 6, "off"}}) {
    const auto row = Row(r.out, c.name);
    ASSERT_EQ(row.size(), 12u) << c.name;
    EXPECT_EQ(row[c.column], c.text) << c.name << " column " << c.column;
  }
  // The first column is the index that --set also takes in place of a name. Indexes start at 0, so
  // the 23 parameters end at 22, which is "Host bypass".
  EXPECT_EQ(Row(r.out, "Play channels")[0], "21");
  EXPECT_EQ(Row(r.out, "Mode")[4], "1");  // step count
}

// ---- audio -----------------------------------------------------------------

struct PassCase {
  const char* name;
  int channels;
  int block;
  std::vector<std::string> extra;
};

// Google Test finds this by its name and argument types and prints the case's name in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// HostCli is already a test fixture, so only the parameter interface is added. TestWithParam would
// bring in a second Test base class.
class HostPassThrough : public HostCli, public ::testing::WithParamInterface<PassCase> {};

// Every layout the plug-in offers, with and without in-place buffers, and
// block sizes and process modes a host may use.
TEST_P(HostPassThrough, SendModeWithTransportsOffIsBitExact) {
  const PassCase& c = GetParam();
  WavAudio in{48000, c.channels, osmivane::test::MakeTone(c.channels, 14400, 48000, 997, 0.5)};
  ASSERT_EQ(WriteWavFile(Path("in.wav").string(), in), "");
  // Mode and both transports are set explicitly, so the case does not depend on the defaults. The
  // options of the case come last, behind these.
  std::vector<std::string> args = {"run", OSMIVANE_BUNDLE_PATH, "--input", Path("in.wav").string(), "--block",
                                   std::to_string(c.block), "--set", "Mode=Send", "--set", "NDI=off",
                                   "--set", "SRT=off", "--output", Path("out.wav").string()};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const Result r = Host(args);
  ASSERT_EQ(r.exit, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "audio: " + std::to_string(c.channels) + " channels at 48000 Hz")) << r.out;
  ExpectSameBits(ReadBack(Path("out.wav")), in);
}

// The block sizes go from a single frame to 4096, and 333 does not divide the length of the tone.
// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HostPassThrough,
    ::testing::Values(PassCase{"mono", 1, 512, {}}, PassCase{"mono_in_place", 1, 512, {"--in-place"}},
                      PassCase{"stereo", 2, 512, {}}, PassCase{"stereo_in_place", 2, 512, {"--in-place"}},
                      PassCase{"stereo_odd_blocks", 2, 333, {}}, PassCase{"quad", 4, 512, {}},
                      PassCase{"quad_in_place", 4, 512, {"--in-place"}},
                      PassCase{"quad_one_frame_blocks", 4, 1, {}}, PassCase{"six", 6, 512, {}},
                      PassCase{"six_in_place", 6, 512, {"--in-place"}},
                      PassCase{"six_in_place_256", 6, 256, {"--in-place"}}, PassCase{"eight", 8, 512, {}},
                      PassCase{"eight_in_place", 8, 512, {"--in-place"}},
                      PassCase{"eight_offline", 8, 4096, {"--offline"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostCli, GeneratedToneReachesTheOutputUnchanged) {
  const Result r = Host({"run", OSMIVANE_BUNDLE_PATH, "--tone", "440", "--seconds", "0.5", "--set", "NDI=off",
                         "--save-input", Path("fed.wav").string(), "--output", Path("out.wav").string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The reference is what the host says it fed, not a tone computed again here, so the test does
  // not rely on both making the same rounding. 0.5 s at 48000 Hz are 24000 frames.
  const WavAudio fed = ReadBack(Path("fed.wav"));
  EXPECT_EQ(fed.Frames(), 24000u);
  ExpectSameBits(ReadBack(Path("out.wav")), fed);
}

TEST_F(HostCli, NonFiniteSamplesOfAnInputFileReachThePlugInUnchanged) {
  // With the output guard off the plug-in passes them through, so what comes
  // out shows what went in.
  std::vector<float> samples(2 * 1024, 0.125f);
  // This is a quiet NaN with extra bits set. Had anything replaced it by the usual 0x7FC00000, it
  // would still be a NaN, but the bit comparison would count it. The odd indexes 3 and 2047 are in
  // the right channel and 100 is in the left; 2047 is the very last sample.
  samples[3] = std::bit_cast<float>(0x7FC00123u);
  samples[100] = std::numeric_limits<float>::infinity();
  samples[2047] = -std::numeric_limits<float>::infinity();
  const WavAudio in{48000, 2, samples};
  ASSERT_EQ(WriteWavFile(Path("in.wav").string(), in), "");
  const Result r = Host({"run", OSMIVANE_BUNDLE_PATH, "--input", Path("in.wav").string(), "--set", "NDI=off",
                         "--output", Path("out.wav").string()},
                        "QUORVELLAN_OUTPUT_GUARD=off");
  ASSERT_EQ(r.exit, 0) << r.err;
  ExpectSameBits(ReadBack(Path("out.wav")), in);
}

TEST_F(HostCli, HostBypassParameterIsReachedByName) {
  // The values cover the ways to name a parameter and its value: a name in other letter case, an
  // index (12 is Mode), a displayed text with spaces, a plain number, and norm: for a value
  // between 0 and 1. The host echoes the real name and text, which shows what each was resolved
  // to.
  const Result r = Host({"run", OSMIVANE_BUNDLE_PATH, "--silence", "--seconds", "0.1", "--set", "host bypass=on",
                         "--set", "12=1", "--set", "NDI level=-inf", "--set", "SRT port=9100", "--set",
                         "NDI buffer=40 ms · 1920", "--set", "Channels=4", "--set", "SRT latency=norm:0.5"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* line :
       {"set 22 \"Host bypass\" = \"on\" (normalized 1)", "set 12 \"Mode\" = \"Receive\" (normalized 1)",
        "set 2 \"NDI level\" = \"-inf\" (normalized 0)", "set 8 \"SRT port\" = \"9100\"",
        "set 3 \"NDI buffer\" = \"40 ms · 1920\"", "set 20 \"Channels\" = \"4\" (normalized 0.6)",
        "set 9 \"SRT latency\" = \"400\" (normalized 0.5)"}) {
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
}

// ---- state -----------------------------------------------------------------

std::string ParamLines(const std::string& out, const std::string& when) {
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    // Cuts off the leading "param before " or "param after ", so that lists from the two moments
    // can be compared as text. For "before" that is 6 + 6 + 1 = 13 characters, and the rest starts
    // at the index of the parameter.
    if (line.rfind("param " + when + " ", 0) == 0) kept += line.substr(6 + when.size() + 1) + "\n";
  }
  return kept;
}

TEST_F(HostCli, SavedStateLoadsIntoAFreshInstance) {
  const Result saved = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.05", "--set", "Mode=Receive", "--set",
                             "NDI level=-12", "--set", "SRT port=9100", "--set", "SRT codec=PCM", "--set",
                             "Receive buffer=250", "--set", "Play channels=3", "--print-params", "--save-state",
                             Path("state.bin").string()});
  ASSERT_EQ(saved.exit, 0) << saved.err;
  EXPECT_TRUE(Has(saved.out, "saved state to ")) << saved.out;

  const Result loaded = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.05", "--load-state",
                              Path("state.bin").string(), "--print-params", "--save-state",
                              Path("again.bin").string()});
  ASSERT_EQ(loaded.exit, 0) << loaded.err;
  EXPECT_TRUE(Has(loaded.out, "loaded state from ")) << loaded.out;
  // The second run sets nothing itself, so its values before the run can match the first run's
  // final ones only through the state file. Saving again then has to give the same bytes, which
  // also covers what the parameter lines do not print.
  EXPECT_EQ(ParamLines(loaded.out, "before"), ParamLines(saved.out, "after"));
  EXPECT_TRUE(Has(ParamLines(loaded.out, "before"), "12 \"Mode\" = \"Receive\""));
  EXPECT_EQ(Slurp(Path("again.bin")), Slurp(Path("state.bin")));

  // A run without a state file has to show other values. If the saved ones were the defaults, the
  // comparisons above would pass even when loading did nothing.
  const Result fresh = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.05", "--print-params"});
  ASSERT_EQ(fresh.exit, 0) << fresh.err;
  EXPECT_NE(ParamLines(fresh.out, "before"), ParamLines(saved.out, "after"));
}

// ---- host context ------------------------------------------------------------

TEST_F(HostCli, IdleTimerRunsOnTheHostRunLoopAndStopsBeforeTeardown) {
  // The audio of an unpaced run is over quickly, so the 0.2 s of --linger give the idle timer time
  // to tick before teardown.
  const Result r = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.1", "--linger", "0.2"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The plug-in looks for REAPER's interface at initialize, then the binding for the run loop.
  EXPECT_TRUE(Has(r.out, "host context asked for: IReaperHostApplication, IRunLoop\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "idle timer ticks: 0\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "torn down")) << r.out;  // no run-loop registration left behind
}

// Scripts line up two processes' timelines by the wall clock at frame 0.
TEST_F(HostCli, APacedRunTellsTheWallClockAtItsFirstFrame) {
  const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const Result paced = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.1", "--realtime"});
  const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_EQ(paced.exit, 0) << paced.err;
  const std::string key = "audio started at wall clock ";
  const size_t at = paced.out.find(key);
  ASSERT_NE(at, std::string::npos) << paced.out;
  const double start = std::atof(paced.out.c_str() + at + key.size());
  EXPECT_GT(start, before);
  // A paced run needs at least the length of its audio after frame 0, so the printed time lies
  // more than 0.1 s before the end of the process. A time taken at the end of the run would fail
  // here. All three times are seconds since the epoch from the system clock.
  EXPECT_LT(start, after - 0.1);  // the audio's 0.1 s came after it
  const Result unpaced = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.1"});
  EXPECT_FALSE(Has(unpaced.out, key)) << "only a paced run has a timeline to line up";
}

// An unpaced run is over before the idle work has started a transport: the
// host says so once, on standard error, and only when status lines are asked
// for without pacing.
TEST_F(HostCli, StatusLinesOfAnUnpacedRunSayOnceThatTransportsRunOnlyWhenPaced) {
  const std::string note = "note: the plug-in's idle work, and so every transport, runs only in a paced run (--realtime)";
  struct Case {
    std::vector<std::string> extra;
    int notes;
  };
  // The note needs both conditions: status lines without pacing give it once, pacing removes it,
  // and without status lines it does not appear. The loop below counts the matches, because a mere
  // search could not tell one note from one for each status line.
  for (const Case& c : {Case{{"--status-every", "0.1"}, 1}, Case{{"--status-every", "0.1", "--realtime"}, 0},
                        Case{{}, 0}}) {
    std::vector<std::string> args = {"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.3", "--set", "Mode=Send"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Host(args);
    ASSERT_EQ(r.exit, 0) << r.err;
    int found = 0;
    for (size_t at = r.err.find(note); at != std::string::npos; at = r.err.find(note, at + 1)) ++found;
    EXPECT_EQ(found, c.notes) << r.err;
    EXPECT_FALSE(Has(r.out, note)) << r.out;
  }
}

TEST_F(HostCli, ChannelContextAndReaperTrackChangeWhileRunning) {
  // Changes add up: the name set at 0.1 s is still there when the colour goes at 0.2 s, and the
  // index stays 3 throughout. The colour FF8000 is printed as FFFF8000, with a full alpha in
  // front. Two changes share the time 0.2, and both have to be carried out.
  const Result r = Host({"run", OSMIVANE_BUNDLE_PATH, "--seconds", "0.3", "--track-name", "Bass", "--track-index",
                         "3", "--track-colour", "FF8000", "--reaper", "--reaper-track-name", "Vox",
                         "--reaper-track-number", "5", "--change-at", "0.1:name=Lead", "--change-at",
                         "0.2:colour=none", "--change-at", "0.2:reaper-colour=FFFFFF", "--status-every", "0.1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* line : {"change at 0.100 track name = \"Lead\", index = 3, colour = FFFF8000",
                           "change at 0.200 track name = \"Lead\", index = 3, colour = none",
                           "change at 0.200 reaper track colour = FFFFFF", "status 0.100 ", "status 0.300 ",
                           "reaper functions asked for: "}) {
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
  EXPECT_FALSE(Has(r.out, "takes no channel context")) << r.out;
}

TEST_F(HostCli, TermSignalEndsARealtimeRunCleanly) {
  const std::string out = Path("stdout-term").string();
  // The test needs the process id of a host that is still running, so it starts the program itself
  // instead of calling Host, which returns a finished result.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child writes to a file that the parent can read while the run goes on; the parent looks
    // for the audio start every 10 ms, up to 1000 times. If execl fails, _exit ends the child
    // without running the test program's exit handlers, and its status 127 fails the check for 0.
    FILE* f = std::freopen(out.c_str(), "w", stdout);
    (void)f;
    ::execl(OSMIVANE_HOST_PATH, OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime", "--seconds", "600",
            "--tone", "440", "--output", Path("term.wav").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait (boundedly) until the audio has started, then ask the host to stop.
  for (int i = 0; i < 1000 && !Has(Slurp(out), "latency:"); ++i) ::usleep(10000);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A process that the signal itself had killed would not count as exited. This shows that the
  // host caught SIGTERM and left on its own.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = Slurp(out);
  EXPECT_TRUE(Has(text, "stopped by a signal")) << text;
  EXPECT_TRUE(Has(text, "torn down")) << text;
  // Whatever was played before the signal is in the file, which is complete.
  const WavAudio written = ReadBack(Path("term.wav"));
  EXPECT_EQ(written.channels, 2);
  // Less than the 28800000 frames of the full 600 s means that the run was cut short. Reading the
  // file back at all needs a WAV header that was finished on the way out.
  EXPECT_LT(written.Frames(), 600u * 48000u);
}

// ---- a module of another shape ----------------------------------------------
// FakeGain: factory level 1, a separate controller class, stereo only, and a
// "Gain" (plain 0 .. 2) applied at the offsets of the parameter queue.

TEST_F(HostCli, SeparateControllerIsCreatedConnectedAndDriven) {
  WavAudio in{48000, 2, osmivane::test::MakeTone(2, 4800, 48000, 440, 0.5)};
  ASSERT_EQ(WriteWavFile(Path("in.wav").string(), in), "");
  const Result r = Host({"run", FAKE_BUNDLE_PATH, "--input", Path("in.wav").string(), "--set", "Gain=1.5",
                         "--output", Path("out.wav").string(), "--save-state", Path("state.bin").string()});
  ASSERT_EQ(r.exit, 0) << r.err << r.out;
  for (const char* line : {"plug-in: Fake Gain by Fake Vendor (separate controller)", "latency: 7 samples",
                           "set 0 \"Gain\" = \"1.50\" (normalized 0.75)"}) {
    EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
  WavAudio expected = in;
  // The product with 1.5 is exact in double and is rounded once on the way back to float, so it
  // has the same bits as a float multiplication. The plain gain 1.5 on a scale of 0 to 2 is the
  // normalized 0.75 printed above.
  for (float& s : expected.samples) s = static_cast<float>(s * 1.5);
  ExpectSameBits(ReadBack(Path("out.wav")), expected);
  // The component's state, and the controller's own (it was connected).
  EXPECT_EQ(Slurp(Path("state.bin")).size(), 4u);
  // The host puts the controller's state in a second file, named after the first with
  // ".controller" added. The size is checked before the four bytes are read as a float.
  const std::string controller = Slurp(Path("state.bin.controller"));
  ASSERT_EQ(controller.size(), 4u);
  EXPECT_EQ(std::bit_cast<float>(*reinterpret_cast<const uint32_t*>(controller.data())), 1.0f);

  // Gain is not set in this run, so 1.50 can come only from the state file, and it has to reach
  // the separate controller for the parameter line to show it.
  const Result loaded = Host({"run", FAKE_BUNDLE_PATH, "--seconds", "0.01", "--load-state",
                              Path("state.bin").string(), "--print-params"});
  ASSERT_EQ(loaded.exit, 0) << loaded.err;
  EXPECT_TRUE(Has(loaded.out, "param before 0 \"Gain\" = \"1.50\"")) << loaded.out;
}

TEST_F(HostCli, TimedParameterChangesArriveAtTheirSampleOffset) {
  WavAudio in{48000, 2, std::vector<float>(2 * 2048, 0.5f)};
  ASSERT_EQ(WriteWavFile(Path("in.wav").string(), in), "");
  // At 48000 Hz the changes fall on frames 0.01 * 48000 = 480 and 0.03 * 48000 = 1440. With blocks
  // of 512 these are offset 480 of the first block and offset 416 of the third, so a change
  // applied at the start of its block would be caught.
  const Result r = Host({"run", FAKE_BUNDLE_PATH, "--input", Path("in.wav").string(), "--block", "512", "--set",
                         "Gain=1", "--set-at", "0.01:Gain=0", "--set-at", "0.03:Gain=2", "--output",
                         Path("out.wav").string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  const WavAudio out = ReadBack(Path("out.wav"));
  ASSERT_EQ(out.Frames(), 2048u);
  // Looks at the last frame before and the first frame at each change, and at both ends of the
  // file. The constant input of 0.5 times the gains 1, 0 and 2 gives 0.5, 0 and 1.
  for (size_t frame : {0u, 479u, 480u, 1439u, 1440u, 2047u}) {
    const float want = frame < 480 ? 0.5f : frame < 1440 ? 0.0f : 1.0f;
    EXPECT_EQ(out.samples[frame * 2], want) << "frame " << frame;
    EXPECT_EQ(out.samples[frame * 2 + 1], want) << "frame " << frame;
  }
}

// ---- failures ----------------------------------------------------------------

struct FailCase {
  const char* name;
  std::vector<std::string> args;
  int exit;
  const char* message;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class HostFailure : public HostCli, public ::testing::WithParamInterface<FailCase> {};

TEST_P(HostFailure, SaysWhyAndExitsNonZero) {
  const FailCase& c = GetParam();
  std::vector<std::string> args;
  ASSERT_EQ(WriteWavFile(Path("in48.wav").string(), WavAudio{48000, 2, std::vector<float>(96)}), "");
  fs::create_directories(Path("Empty.vst3/Contents/x86_64-linux"));
  for (const auto& a : c.args) {
    // The table is built before any fixture exists, so it cannot hold paths in the test's folder.
    // These words stand for them and are replaced here; an argument has to equal the word as a
    // whole, and others pass unchanged.
    args.push_back(a == "BUNDLE"        ? std::string(OSMIVANE_BUNDLE_PATH)
                   : a == "IN48"        ? Path("in48.wav").string()
                   : a == "EMPTYBUNDLE" ? Path("Empty.vst3").string()
                                        : a);
  }
  const Result r = Host(args);
  EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
  // The message is looked for on standard error alone, so a host that printed its failure among
  // the normal output would not pass.
  EXPECT_TRUE(Has(r.err, c.message)) << "stderr: " << r.err;
}

// Exit status 1 goes with things that are missing or cannot be loaded, 2 with requests that the
// parser, the module or the input file rejects. The empty bundle has the right folders but no
// module in them, which must read differently from a bundle that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFailure,
    ::testing::Values(
        FailCase{"no_bundle", {"info", "/nonexistent/Nope.vst3"}, 1, "no such bundle"},
        FailCase{"not_a_module", {"run", "/etc/hostname"}, 1, "cannot load"},
        FailCase{"missing_class", {"run", "BUNDLE", "--class", "Nope"}, 2, "no audio class \"Nope\""},
        FailCase{"bad_option", {"run", "BUNDLE", "--frobnicate"}, 2, "unknown option --frobnicate"},
        FailCase{"refused_channels", {"run", "BUNDLE", "--channels", "3"}, 2, "refuses 3 channels"},
        FailCase{"stereo_only_module", {"run", FAKE_BUNDLE_PATH, "--channels", "4"}, 2, "refuses 4 channels"},
        FailCase{"empty_bundle_folder", {"info", "EMPTYBUNDLE"}, 1, "has no module"},
        FailCase{"unknown_parameter", {"run", "BUNDLE", "--set", "Volume=1"}, 2, "no parameter is named \"Volume\""},
        FailCase{"unknown_text", {"run", "BUNDLE", "--set", "Mode=Sideways"}, 2, "no value of \"Mode\""},
        FailCase{"out_of_range", {"run", "BUNDLE", "--set", "SRT port=70000"}, 2, "outside the range"},
        FailCase{"missing_state", {"run", "BUNDLE", "--load-state", "/nonexistent/state.bin"}, 1,
                 "cannot read the state file"},
        FailCase{"missing_input", {"run", "BUNDLE", "--input", "/nonexistent/in.wav"}, 1, "cannot open"},
        FailCase{"rate_differs", {"run", "BUNDLE", "--rate", "44100", "--input", "IN48"}, 2, "does not resample"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace osmivane::host
