// osmivane-host under bad input, as a new user would try it: every row runs
// the real program and checks its exit status, its message and that it ended
// within a bound (no hang, no endless output, no crash).

#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/ndi/child_process.h"
#include "tests/support/temp_folder.h"
#include "tools/host/wav_writer.h"

namespace osmivane::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using osmivane::ndi::test::ChildProcess;

struct Outcome {
  int exit = -1;
  std::string output;  // standard output and error together
  Clock::duration took{};
};

// Runs the host; with a signal, sends it once `after` has appeared in the
// output (and `delay` has passed).
Outcome RunHost(const std::vector<std::string>& args, int signal = 0, const std::string& after = "",
                std::chrono::milliseconds delay = 0ms) {
  std::vector<std::string> argv = {OSMIVANE_HOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = Clock::now();
  ChildProcess child(argv, {}, true);
  Outcome outcome;
  if (signal != 0) {
    // Three things end this wait: the text has come, the child has closed its output, or 60 s have
    // gone by. ReadLine gets a short timeout so that the other conditions are looked at again even
    // when no line arrives. An empty `after` is found at once.
    while (child.Output().find(after) == std::string::npos && !child.OutputClosed() && Clock::now() - start < 60s) {
      child.ReadLine(100ms);
    }
    std::this_thread::sleep_for(delay);
    child.Signal(signal);
  }
  outcome.exit = child.Wait(60s);
  outcome.output = child.Output();
  // The time runs from before the launch, so waiting for `after` and sleeping for `delay` both
  // count against the bound that ExpectRows checks. The 60 s given to Wait only keep a stuck host
  // from blocking the test.
  outcome.took = Clock::now() - start;
  return outcome;
}

// The last three fields have defaults, so a row without a signal lists just arguments, exit status
// and message. The order of the fields matters, because the tables below fill them by position.
struct Row {
  std::vector<std::string> args;
  int exit;
  std::string message;
  int signal = 0;
  std::string after = {};  // the line part after which the signal goes
  std::chrono::milliseconds delay{0};
};

// Every row ends within the bound, with its status and message.
void ExpectRows(const std::vector<Row>& rows, Clock::duration bound = 20s) {
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& a : row.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // The rows run one after another, and the checks are EXPECTs, so a failing row does not hide
    // the ones after it. The message needs to be just a part of the output, on either stream.
    const Outcome o = RunHost(row.args, row.signal, row.after, row.delay);
    EXPECT_EQ(o.exit, row.exit) << o.output;
    EXPECT_NE(o.output.find(row.message), std::string::npos) << o.output;
    EXPECT_LT(o.took, bound) << o.output;
  }
}

// Where the last loadable segment of an ELF file ends.
uint64_t LoadableEnd(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // The header starts as zeros, so for a file that cannot be opened or is empty the segment count
  // stays 0, the loop does not run and the result is 0.
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  uint64_t end = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    // Program headers lie in a row from e_phoff, 56 bytes each in 64-bit ELF. With e_phoff 64, the
    // header of segment 2 starts at 64 + 2 * 56 = 176.
    file.seekg(static_cast<std::streamoff>(header.e_phoff + uint64_t(i) * sizeof segment));
    file.read(reinterpret_cast<char*>(&segment), sizeof segment);
    // The size in the file counts here, not the size in memory, which can be larger because zeroed
    // data takes no room in the file. The maximum makes the result independent of the order of the
    // segments.
    if (segment.p_type == PT_LOAD) end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

class HostBadInput : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (mDir.Path() / name).string(); }
  std::string WriteWav(const std::string& name, int rate) const {
    // The file holds 10 ms of mono audio, rounded down to whole frames: 480 at 48000 Hz, 441 at
    // 44100 Hz and 9 at 999 Hz. A test that depends on the length of the run counts on this.
    WavAudio audio{rate, 1, std::vector<float>(static_cast<size_t>(rate / 100), 0.25f)};
    EXPECT_EQ(WriteWavFile(Path(name), audio), "");
    return Path(name);
  }
  // A bundle whose module is the real one changed by `damage`.
  std::string DamagedBundle(const std::string& name, const std::function<void(const fs::path&)>& damage) const {
    const fs::path module = mDir.Path() / (name + ".vst3") / "Contents" / "x86_64-linux" / (name + ".so");
    fs::create_directories(module.parent_path());
    // The damage is done to a copy, so the built bundle stays as it is for the other tests.
    // copy_file throws when the target exists, so a test must use a different name for each bundle
    // it damages.
    fs::copy_file(std::string(OSMIVANE_BUNDLE_PATH) + "/Contents/x86_64-linux/Osmivane.so", module);
    damage(module);
    return (mDir.Path() / (name + ".vst3")).string();
  }

  osmivane::test::TempFolder mDir;
};

// Puts the options behind the command and the bundle. Rows for `info`, or for a bundle other than
// the built one, spell out their whole argument list instead.
std::vector<std::string> RunArgs(std::vector<std::string> extra) {
  std::vector<std::string> args = {"run", OSMIVANE_BUNDLE_PATH};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST_F(HostBadInput, FilesThatAreNotRegularFilesAreRefusedAndReadsAreCapped) {
  // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer
  // for good, so the host has to look at the kind of file first, or the row would overrun its
  // bound.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::ofstream(Path("huge.state")).close();
  // Both sizes are one byte over the limit in the expected message: 64 << 20 is 67108864 and 1 <<
  // 30 is 1073741824. If a limit in the host changes, the size and the message here have to change
  // with it.
  fs::resize_file(Path("huge.state"), (uint64_t(64) << 20) + 1);  // sparse: no disk used
  std::ofstream(Path("huge.wav")).close();
  fs::resize_file(Path("huge.wav"), (uint64_t(1) << 30) + 1);
  ExpectRows({
      {RunArgs({"--input", "/tmp"}), 1, "/tmp is a folder, not a regular file"},
      {RunArgs({"--load-state", "/tmp"}), 1, "cannot read the state file: /tmp is a folder, not a regular file"},
      {RunArgs({"--input", "/dev/zero"}), 1, "/dev/zero is a device, not a regular file"},
      {RunArgs({"--load-state", "/dev/zero"}), 1, "/dev/zero is a device, not a regular file"},
      {RunArgs({"--input", Path("fifo")}), 1, "is a pipe, not a regular file"},
      {RunArgs({"--load-state", Path("fifo")}), 1, "is a pipe, not a regular file"},
      {RunArgs({"--input", Path("missing.wav")}), 1, "cannot open " + Path("missing.wav")},
      {RunArgs({"--load-state", Path("huge.state")}), 1, "is larger than the 67108864 bytes the host reads"},
      {RunArgs({"--input", Path("huge.wav")}), 1, "is larger than the 1073741824 bytes the host reads"},
  });
}

TEST_F(HostBadInput, SignalsEndEveryWait) {
  // Runs of 3600 s against a bound of 20 s show that the signal ended the wait. The third row has
  // processed its 0.1 s (4800 frames at 48000 Hz) and is lingering when the signal comes. In the
  // fourth, one block of 65536 frames at 1000 Hz lasts over 65 s, so the wait inside a block has
  // to end early too.
  ExpectRows({
      {RunArgs({"--lead-in", "3600"}), 0, "stopped by a signal", SIGTERM, "latency:"},
      {RunArgs({"--lead-in", "3600"}), 0, "stopped by a signal", SIGINT, "latency:"},
      {RunArgs({"--seconds", "0.1", "--linger", "3600"}), 0, "processed 4800 frames", SIGTERM, "latency:", 500ms},
      {RunArgs({"--realtime", "--rate", "1000", "--block", "65536", "--seconds", "3600"}), 0, "stopped by a signal",
       SIGTERM, "latency:", 200ms},
  });
}

TEST_F(HostBadInput, NumbersAreCheckedAtTheEdgesOfTheirType) {
  // The values sit where a conversion could go wrong: 1e300 fits no integer type, 9e18 is just
  // below the largest 64-bit one, and 4294967297 is 2^32 + 1, which cut to 32 bits would pass as a
  // block of 1 frame. Others are valid numbers that clash with the run: 512 frames at 48000 Hz
  // last 0.011 s, longer than an interval of 0.001 s.
  ExpectRows({
      {RunArgs({"--set-at", "1e300:Bypass=on"}), 2, "--set-at wants a time in seconds (0 .. 86400), not 1e+300"},
      {RunArgs({"--change-at", "9e18:name=x"}), 2, "--change-at wants a time in seconds (0 .. 86400)"},
      {RunArgs({"--set-at", "inf:Bypass=on"}), 2, "--set-at wants SECONDS:NAME=VALUE"},
      {RunArgs({"--set-at", "5:Bypass=on"}), 2, "--set-at at 5.000 s is not before the end of the run (1.000 s)"},
      {RunArgs({"--seconds", "2", "--change-at", "2:name=x"}), 2, "--change-at at 2.000 s is not before the end"},
      {RunArgs({"--status-every", "1e-300"}), 2, "--status-every wants an interval in seconds (0 .. 86400)"},
      {RunArgs({"--status-every", "1e300"}), 2, "--status-every wants an interval in seconds (0 .. 86400)"},
      {RunArgs({"--status-every", "nan"}), 2, "--status-every wants an interval in seconds"},
      {RunArgs({"--status-every", "0.001"}), 2, "--status-every 0.001 s is shorter than a block (512 frames, 0.011 s)"},
      {RunArgs({"--tone", "1e9"}), 2, "--tone wants a frequency in Hz above 0 and up to 768000"},
      {RunArgs({"--tone", "30000"}), 2, "--tone 30000 Hz is above half the sample rate (48000 Hz)"},
      {RunArgs({"--seconds", "nan"}), 2, "--seconds wants a length in seconds"},
      {RunArgs({"--seconds", "1e300"}), 2, "--seconds wants a length in seconds"},
      {RunArgs({"--lead-in", "-1"}), 2, "--lead-in wants a time in seconds"},
      {RunArgs({"--block", "4294967297"}), 2, "--block wants a block size in frames"},
      {RunArgs({"--channels", "-2"}), 2, "--channels wants a channel count"},
  });
}

TEST_F(HostBadInput, OneRuleForTheSampleRateOfRateAndOfWavFiles) {
  const std::string rule = "a whole number of Hz from 1000 to 1536000";
  struct Rate {
    int hz;
    bool usable;
  };
  std::vector<Row> rows;
  // Both limits are tried from both sides, 999 and 1000, then 1536000 and 1536001, with a common
  // rate between them. Each goes through the option and through a WAV header, so the two checks
  // cannot drift apart unnoticed.
  for (const Rate r : {Rate{999, false}, Rate{1000, true}, Rate{44100, true}, Rate{1536000, true},
                       Rate{1536001, false}}) {
    const std::string wav = WriteWav("rate-" + std::to_string(r.hz) + ".wav", r.hz);
    rows.push_back({RunArgs({"--rate", std::to_string(r.hz), "--seconds", "0.01"}), r.usable ? 0 : 2,
                    r.usable ? "torn down" : "--rate wants a sample rate, " + rule});
    // The same unusable rate exits 1 here and 2 above: in a file it is a run that cannot be
    // carried out, on the command line it is a mistake in what was typed.
    rows.push_back({RunArgs({"--input", wav}), r.usable ? 0 : 1,
                    r.usable ? "torn down" : "the sample rate " + std::to_string(r.hz) + " Hz is not " + rule});
  }
  rows.push_back({RunArgs({"--rate", "44100.5"}), 2, "--rate wants a sample rate, " + rule});
  rows.push_back({{"info", OSMIVANE_BUNDLE_PATH, "--rate", "999"}, 2, "--rate wants a sample rate, " + rule});
  ExpectRows(rows);
}

TEST_F(HostBadInput, DamagedModulesAreRefusedBeforeTheyAreLoaded) {
  // The inner lambda holds its own copy of the size, because it is called after cutTo has
  // returned.
  const auto cutTo = [](uint64_t size) { return [size](const fs::path& p) { fs::resize_file(p, size); }; };
  // Half of what its loadable segments need (debug sections come after them).
  const auto half = [](const fs::path& p) { fs::resize_file(p, LoadableEnd(p) / 2); };
  // These 201 bytes are more than the 64 of an ELF header, so the file is refused for its content
  // and not as too short.
  const auto text = [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << std::string(200, 'x') << "\n"; };
  // Each cut reaches a different check. At 10 bytes the ELF header itself is incomplete; at 64 it
  // is just complete, but the program headers it points to are gone; at half of the loadable part
  // those can be read, but a segment ends past the end of the file.
  ExpectRows({
      {{"info", DamagedBundle("Half", half)}, 1, "Half.so: it is damaged: the file is cut short"},
      {{"run", DamagedBundle("Header", cutTo(64))}, 1, "it is damaged: its program headers lie past the end"},
      {{"info", DamagedBundle("Tiny", cutTo(10))}, 1, "it is damaged: too short for an ELF header"},
      {{"info", DamagedBundle("Text", text)}, 1, "Text.so: it is not an ELF shared object"},
  });
}

TEST_F(HostBadInput, EveryArgumentMistakeHasAMessage) {
  ExpectRows({
      {{}, 2, "no command given (see osmivane-host --help)"},
      {{"play"}, 2, "unknown command \"play\""},
      {{"run"}, 2, "run needs a BUNDLE"},
      {RunArgs({"--bogus"}), 2, "unknown option --bogus"},
      {RunArgs({"--rate"}), 2, "--rate needs a value"},
      {{"run", Path("nothing.vst3")}, 1, "no such bundle: " + Path("nothing.vst3")},
      {{"--help"}, 0, "usage:"},
      {RunArgs({"--help"}), 0, "usage:"},
  });
}

// A mistake in what was typed exits 2 whether the parser finds it or only
// the module or the input file shows it; a run that cannot be carried out
// exits 1.
TEST_F(HostBadInput, MistakesOnTheCommandLineExitTwoFailedRunsOne) {
  const std::string mono48 = WriteWav("mono48.wav", 48000);
  const std::string stereo = Path("stereo48.wav");
  ASSERT_EQ(WriteWavFile(stereo, WavAudio{48000, 2, std::vector<float>(960, 0.25f)}), "");
  // The rows near the end need worked numbers. The mono file has 480 frames, so its run ends at
  // 0.010 s and a change at 0.5 s comes too late. 86400 s of 8 channels at 48000 Hz are over 33
  // billion samples, more than 4 GiB even at one byte each. The last two rows name things that do
  // not exist, which exits 1.
  ExpectRows({
      {RunArgs({"--set", "Mode=Foo"}), 2, "no value of \"Mode\" shows as \"Foo\""},
      {RunArgs({"--set", "Volume=1"}), 2, "no parameter is named \"Volume\""},
      {RunArgs({"--set", "99=1"}), 2, "no parameter has the index 99"},
      {RunArgs({"--set", "SRT port=70000"}), 2, "70000 is outside the range of \"SRT port\""},
      {RunArgs({"--set", "Mode=norm:2"}), 2, "is not a normalized value 0 .. 1"},
      {RunArgs({"--set", "Mode"}), 2, "--set wants NAME=VALUE"},
      {RunArgs({"--set-at", "0.5:Mode=Foo"}), 2, "no value of \"Mode\""},
      {RunArgs({"--text", "srt-host=x"}), 2, "--text wants KEY=VALUE with a KEY of"},
      {RunArgs({"--class", "Nope"}), 2, "the module has no audio class \"Nope\""},
      {{"info", OSMIVANE_BUNDLE_PATH, "--class", "Nope"}, 2, "the module has no audio class \"Nope\""},
      {{"info", OSMIVANE_BUNDLE_PATH, "--seconds", "1"}, 2, "unknown option --seconds for info"},
      {RunArgs({"--channels", "3"}), 2, "the plug-in refuses 3 channels in and out"},
      {RunArgs({"--rate", "44100", "--input", mono48}), 2, "the host does not resample"},
      {RunArgs({"--channels", "1", "--input", stereo}), 2, "the input has 2 channels and the track 1"},
      {RunArgs({"--input", mono48, "--set-at", "0.5:Bypass=on"}), 2, "is not before the end of the run (0.010 s)"},
      {RunArgs({"--realtime", "--offline"}), 2, "--realtime and --offline exclude each other"},
      {RunArgs({"--seconds", "86400", "--channels", "8", "--output", Path("big.wav")}), 2,
       "the output would be larger than the 4 GiB a WAV file holds"},
      {RunArgs({"--input", Path("missing.wav")}), 1, "cannot open " + Path("missing.wav")},
      {{"info", Path("nothing.vst3")}, 1, "no such bundle: " + Path("nothing.vst3")},
  });
}

// A name with control characters stays one escaped piece of one line.
TEST_F(HostBadInput, NamesWithControlCharactersArePrintedEscaped) {
  struct Name {
    std::string raw;
    std::string shown;
  };
  // The first name holds a line break followed by text that would read as a status line of its
  // own. The bytes C2 85 are the UTF-8 form of the control character U+0085. A backslash is
  // doubled, so a typed \n and a real line break stay different in the output.
  for (const Name& n : {Name{"Vo\nmode: Receive", "Vo\\nmode: Receive"}, Name{"a\rb", "a\\rb"},
                        Name{"\x1b[2Jx", "\\x1B[2Jx"}, Name{"tab\there", "tab\\there"},
                        Name{"c1\xc2\x85next", "c1\\u0085next"}, Name{"back\\slash", "back\\\\slash"}}) {
    SCOPED_TRACE(n.shown);
    // The new name comes at 0.25 s, so that the status block at 0.5 s already has it.
    const Outcome o = RunHost(RunArgs({"--track-name", n.raw, "--change-at", "0.25:name=" + n.raw, "--status-every",
                                   "0.5", "--seconds", "1"}));
    ASSERT_EQ(o.exit, 0) << o.output;
    EXPECT_LT(o.took, 20s);
    EXPECT_NE(o.output.find("change at 0.250 track name = \"" + n.shown + "\""), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("status 0.500 feed name: " + n.shown + "\n"), std::string::npos) << o.output;
    // No line but the plug-in's own: each status block has as many lines as with a plain name.
    size_t modeLines = 0;
    for (size_t at = o.output.find("mode: "); at != std::string::npos; at = o.output.find("mode: ", at + 1)) {
      // Counts "mode: " only right behind the 13 characters of "status 0.500 ", so the text inside
      // the escaped name does not count. The test of `at` comes first because at - 13 would wrap
      // around for a match near the start.
      if (at >= 13 && o.output.compare(at - 13, 13, "status 0.500 ") == 0) ++modeLines;
    }
    EXPECT_EQ(modeLines, 1u) << o.output;
    // Bytes of UTF-8 sequences are negative where char is signed, and c > 0 lets them through. DEL
    // (0x7F) lies above the control range and needs its own test.
    for (char c : o.output) EXPECT_FALSE((c > 0 && c < 0x20 && c != '\n') || c == 0x7F) << int(c);
  }
}

}  // namespace
}  // namespace osmivane::host
