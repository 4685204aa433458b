// The editor's records as the headless host prints them, with ffmpeg
// calling a listening instance on 127.0.0.1: the receive line through
// waiting, filling, receiving and a lost sender; FORMAT beside ffprobe's
// reading of the same stream; the track items of a stream with an MP2 track
// and of one with ten tracks.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/srt_receiver/srt_peer.h"
#include "tests/support/host_program.h"

namespace osmivane::editor_texts_test {
namespace {

// The UTF-8 bytes of the middle dot. As a macro it joins with neighbouring literals at compile
// time, and because it is a literal of its own, the hex escape cannot swallow letters that follow
// it.
#define DOT "\xC2\xB7"

// The name goes to the shell unquoted, so pass plain program names only.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs the real host program and ffmpeg as two processes that meet on a local UDP port, then reads
// the status lines the host printed. Each test makes a stream file first, since the sender loops
// that file, and then searches the captured output with Values.
class EditorStatusFromHost : public osmivane::test::HostProgramTest {
 protected:
  // A skip returns before the base class is set up, and GoogleTest then leaves out the test body.
  // The port is looked up anew for each test.
  void SetUp() override {
    if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    HostProgramTest::SetUp();
    mPort = osmivane::test::FreeUdpPort();
  }

  // A transport stream file of `seconds` made by ffmpeg with the given
  // inputs and output options.
  std::string MakeStream(const std::string& inputsAndCodecs, double seconds) {
    const std::string file = Path("stream.ts").string();
    // The time limit stands after the inputs, so it applies to the output; without it the endless
    // sine sources would run until the 30 second timeout. The caller's text is inserted as it is
    // and may carry its own shell quotes.
    const std::string command = "timeout 30 ffmpeg -nostdin -loglevel error " + inputsAndCodecs + " -t " +
                                std::to_string(seconds) + " -f mpegts -y " + Quote(file) + " >" +
                                Quote(Path("make.log")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << Slurp(Path("make.log"));
    return file;
  }

  // The host listens; ffmpeg calls it after `delay` seconds with the file
  // at its own pace and is stopped (SIGTERM) after `sendFor` seconds.
  osmivane::test::HostResult ListenWhileFfmpegCalls(const std::string& file, double delay, double sendFor,
                                                       double hostSeconds) {
    // ffmpeg reads this latency in microseconds, so 120000 is 120 ms.
    const std::string url = "srt://127.0.0.1:" + std::to_string(mPort) + "?mode=caller&latency=120000";
    // Looping the input lets a 2 second file feed a longer call, and -re holds it to real time, so
    // sendFor alone decides when the sender disappears.
    const std::string ffmpeg = "sleep " + std::to_string(delay) + "; timeout " + std::to_string(sendFor) +
                               " ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i " + Quote(file) +
                               " -map 0 -c copy -f mpegts " + Quote(url) + " >" + Quote(Path("ffmpeg.log")) + " 2>&1";
    std::string host = "timeout 60 " + Quote(OSMIVANE_HOST_PATH) + " run " + Quote(OSMIVANE_BUNDLE_PATH);
    AppendQuoted(host, {"--realtime", "--seconds", std::to_string(hostSeconds), "--set", "Mode=Receive", "--set",
                        "Receive from=SRT", "--set", "Receive SRT mode=Listener", "--set",
                        "Receive SRT port=" + std::to_string(mPort), "--set", "Receive buffer=1000", "--status-every",
                        "0.1"});
    host += ToOutputFiles();
    // ffmpeg runs in the background beside the host. The host's exit code is saved at once because
    // wait would overwrite it, and waiting ensures that ffmpeg's log is complete before it is
    // read.
    const std::string command = "( " + ffmpeg + " ) & " + host + "; s=$?; wait; exit $s";
    const int status = std::system(command.c_str());
    osmivane::test::HostResult r;
    // system returns a wait status, not an exit code. A shell ended by a signal gives -1, which
    // the tests' check for 0 catches.
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(Path("stdout"));
    // ffmpeg's messages are added to the host's, so a failed assertion shows both sides.
    r.err = Slurp(Path("stderr")) + Slurp(Path("ffmpeg.log"));
    return r;
  }

  // ffprobe's reading of the first audio stream: rate, channels, codec.
  std::string Probe(const std::string& file, const std::string& entry) {
    const std::string command = "ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                                " -of default=nw=1:nk=1 " + Quote(file) + " >" + Quote(Path("probe")) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The first line: ffprobe lists the stream again under its program.
    const std::string text = Slurp(Path("probe"));
    return text.substr(0, text.find('\n'));
  }

  // Every distinct value the status printed after "label: ", in order.
  static std::vector<std::string> Values(const std::string& out, const std::string& label) {
    std::vector<std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(label + ": ");
      if (at == std::string::npos) continue;
      // The 2 skips the colon and the space after the label.
      std::string value = line.substr(at + label.size() + 2);
      // Only a repeat of the value just before it is dropped: a, a, b, a gives a, b, a. This keeps
      // a state that comes back visible, and lists of several items appear again with later status
      // prints.
      if (values.empty() || values.back() != value) values.push_back(value);
    }
    return values;
  }

  static bool Contains(const std::vector<std::string>& values, const std::string& value) {
    for (const std::string& v : values) {
      if (v == value) return true;
    }
    return false;
  }

  int mPort = 0;
};

TEST_F(EditorStatusFromHost, ListenerThroughWaitingFillingReceivingAndLost) {
  const std::string file = MakeStream("-f lavfi -i 'sine=f=440:r=48000' -ac 2 -c:a aac -b:a 128k", 2);
  // The caller arrives after 1 s and is stopped about 3 s later, which leaves the host some 2.5 s
  // of its 6.5 to report the loss.
  const auto r = ListenWhileFfmpegCalls(file, 1.0, 3.0, 6.5);
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  const std::vector<std::string> lines = Values(r.out, "receive line");
  const std::string p = std::to_string(mPort);
  const std::vector<std::string> expected = {
      "[busy] Waiting for a sender " DOT " on port " + p, "[busy] Filling the buffer " DOT " 127.0.0.1",
      "[ok] Receiving from 127.0.0.1 " DOT " it called in", "[error] Sender lost " DOT " waiting for it again on " + p};
  // The expected lines must appear in this order, but others may stand between them. next moves on
  // only when its own line is met, so it equals the size of the list only if all four were found.
  size_t next = 0;
  for (const std::string& line : lines) {
    if (next < expected.size() && line == expected[next]) ++next;
  }
  EXPECT_EQ(next, expected.size()) << "in this order, among:\n" << r.out;

  // FORMAT says what ffprobe reads in the same file.
  EXPECT_EQ(Probe(file, "sample_rate"), "48000");
  EXPECT_EQ(Probe(file, "channels"), "2");
  EXPECT_EQ(Probe(file, "codec_name"), "aac");
  const std::vector<std::string> formats = Values(r.out, "format line");
  bool matched = false;
  // Compared as a prefix, so the line may go on after the codec name.
  for (const std::string& f : formats) matched |= f.rfind("48 kHz " DOT " stereo " DOT " AAC", 0) == 0;
  EXPECT_TRUE(matched) << r.out;
  // The bytes are the UTF-8 em dash, which the format line shows while there is no audio.
  EXPECT_TRUE(Contains(formats, "\xE2\x80\x94")) << "no audio yet, then none again";
}

TEST_F(EditorStatusFromHost, AnMp2TrackIsListedNotPlayed) {
  const std::string file = MakeStream("-f lavfi -i 'sine=f=440:r=48000' -f lavfi -i 'sine=f=660:r=48000' -map 0 -map 1 "
                                      "-ac 2 -c:a:0 aac -c:a:1 mp2",
                                      2);
  const auto r = ListenWhileFfmpegCalls(file, 0.5, 3.0, 3.0);
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  const std::vector<std::string> items = Values(r.out, "track item");
  bool aac = false, mp2 = false;
  for (const std::string& item : items) {
    // The space after the number matters: "Track 1 " does not match "Track 10 ".
    aac |= item.rfind("Track 1 " DOT " 48 kHz " DOT " stereo " DOT " AAC", 0) == 0 && item.find("not played") == std::string::npos;
    // The ending is 13 bytes long: 2 for the dot and 11 for " not played". The size is tested
    // first because a shorter item would make the unsigned subtraction wrap around.
    mp2 |= item.rfind("Track 2 ", 0) == 0 && item.size() > 13 && item.substr(item.size() - 13) == DOT " not played";
  }
  EXPECT_TRUE(aac) << r.out;
  EXPECT_TRUE(mp2) << r.out;
}

// Ten sine tones from 300 to 750 Hz become ten AAC tracks in one stream. Each input is mapped
// explicitly, as ffmpeg would otherwise choose a single audio stream for the output.
TEST_F(EditorStatusFromHost, TracksPastTheEightAreListedAsSuch) {
  std::string inputs;
  std::string maps;
  for (int i = 0; i < 10; ++i) {
    inputs += "-f lavfi -i 'sine=f=" + std::to_string(300 + 50 * i) + ":r=48000' ";
    maps += "-map " + std::to_string(i) + " ";
  }
  const std::string file = MakeStream(inputs + maps + "-c:a aac -b:a 64k", 2);
  const auto r = ListenWhileFfmpegCalls(file, 0.5, 3.0, 3.0);
  ASSERT_EQ(r.exit, 0) << r.out << r.err;
  const std::vector<std::string> items = Values(r.out, "track item");
  const std::string past = " " DOT " past the eight Osmivane can pick";
  int pastTheEight = 0;
  bool eighthPickable = false;
  for (const std::string& item : items) {
    // The length check comes first so that the start of the ending cannot wrap below zero.
    const bool isPast = item.size() > past.size() && item.substr(item.size() - past.size()) == past;
    if (isPast && (item.rfind("Track 9 ", 0) == 0 || item.rfind("Track 10 ", 0) == 0)) ++pastTheEight;
    if (item.rfind("Track 8 ", 0) == 0 && !isPast) eighthPickable = true;
  }
  // Items are printed again with later statuses, so the count can go above 2.
  EXPECT_GE(pastTheEight, 2) << r.out;
  EXPECT_TRUE(eighthPickable) << r.out;
}

}  // namespace
}  // namespace osmivane::editor_texts_test
