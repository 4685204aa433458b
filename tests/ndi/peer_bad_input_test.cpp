// osmivane-ndi-peer and the stand-in runtime under bad input: every row runs
// the real program and checks its exit status, its message and that it ended
// within a bound. And local programs that hold connections without reading
// cannot starve a real receiver.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndi/ndi_standin_control.h"
#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_wire.h"
#include "tests/ndi/child_process.h"
#include "tools/host/wav_reader.h"

namespace osmivane::ndi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string PeerPath() { return std::string(OSMIVANE_BUILD_DIR) + "/bin/osmivane-ndi-peer"; }

// The tests fill rows by position, so the order of the fields matters: a row that needs only its
// own env still has to write 0 and "" for signal and after.
struct Row {
  std::vector<std::string> args;
  int exit;
  // Looked for anywhere in the output. An empty message is found in every output, so such a row
  // checks only the status and the time.
  std::string message;
  // 0 sends nothing: the program has to end by itself.
  int signal = 0;
  std::string after = {};  // output after which the signal goes
  test::Env env = {};
};

class PeerBadInput : public ::testing::Test {
 protected:
  // The registry is a folder of this test's own, so sources published elsewhere do not show up in
  // it. The machine name is what makes a source published as "tone" appear as "PEER (tone)".
  test::Env Env() const {
    return {{OSMIVANE_NDI_ENV_REGISTRY, mRegistry.Path()}, {OSMIVANE_NDI_ENV_MACHINE, "PEER"}};
  }
  std::string Path(const std::string& name) const { return mFiles.Path() + "/" + name; }

  // Every row ends within the bound, with its status and message.
  void ExpectRows(const std::vector<Row>& rows, Clock::duration bound = 15s) const {
    for (const Row& row : rows) {
      std::string shown;
      for (const std::string& a : row.args) shown += a + " ";
      // All rows share the same expectations below, so a failure has to name the command line it
      // belongs to.
      SCOPED_TRACE(shown);
      std::vector<std::string> argv = {PeerPath()};
      argv.insert(argv.end(), row.args.begin(), row.args.end());
      test::Env env = row.env;  // the row's own values first: the first of a name counts
      for (const auto& base : Env()) {
        // A row that sets only the registry folder replaces that one value and keeps the machine
        // name "PEER".
        if (std::none_of(env.begin(), env.end(), [&](const auto& own) { return own.first == base.first; }))
          env.push_back(base);
      }
      // Taken before the program starts, so the bound covers its start, the wait for a line, the
      // pause before a signal and its end.
      const auto start = Clock::now();
      test::ChildProcess child(argv, env, true);
      if (row.signal != 0) {
        // A missing line does not leave the loop: the signal is still sent and the child still
        // waited for, so its status and output are reported too.
        EXPECT_TRUE(row.after.empty() || child.WaitForLine(row.after, 10s)) << child.Output();
        // Rows without an awaited line have only this pause to let the program start. A signal
        // that came before the program handles it would end it by the default action, and the
        // expected status would not appear.
        std::this_thread::sleep_for(300ms);
        child.Signal(row.signal);
      }
      // Twice the default bound, so a program that ends after 20 s, say, still shows its real
      // status and fails only on the time.
      const int exit = child.Wait(30s);
      EXPECT_EQ(exit, row.exit) << child.Output();
      EXPECT_NE(child.Output().find(row.message), std::string::npos) << child.Output();
      EXPECT_LT(Clock::now() - start, bound) << child.Output();
    }
  }

  test::TempFolder mRegistry;
  test::TempFolder mFiles;
};

// Values are refused in several ways: not finite, out of range, not whole, or too large for the
// type, as 1e400 is for a double and 99999999999999999999 for 64 bits. A tone of 1e9 fails the
// option's own range, while 30000 passes that and fails against the sample rate. The last row runs
// with the highest rate and channel count, which shows that both limits are inclusive.
TEST_F(PeerBadInput, NumbersAreCheckedAtTheEdgesOfTheirType) {
  ExpectRows({
      {{"publish", "a", "--seconds", "nan"}, 2, "--seconds wants a time in seconds (0 .. 86400), not \"nan\""},
      {{"publish", "a", "--seconds", "-1"}, 2, "--seconds wants a time in seconds (0 .. 86400), not \"-1\""},
      {{"publish", "a", "--seconds", "1e400"}, 2, "--seconds wants a time in seconds"},
      {{"list", "--seconds", "86401"}, 2, "--seconds wants a time in seconds"},
      {{"publish", "a", "--stop-audio-after", "inf"}, 2, "--stop-audio-after wants a time in seconds"},
      {{"publish", "a", "--tone", "inf"}, 2, "--tone wants a frequency in Hz above 0, not \"inf\""},
      {{"publish", "a", "--tone", "-440"}, 2, "--tone wants a frequency in Hz above 0"},
      {{"publish", "a", "--tone", "1e9"}, 2, "--tone wants a frequency in Hz above 0"},
      {{"publish", "a", "--tone", "30000"}, 2, "--tone is above half the sample rate"},
      {{"publish", "a", "--rate", "44100.5"}, 2, "--rate wants a sample rate, a whole number of Hz from 1000 to 768000"},
      {{"publish", "a", "--rate", "999"}, 2, "--rate wants a sample rate"},
      {{"publish", "a", "--rate", "99999999999999999999"}, 2, "--rate wants a sample rate"},
      {{"publish", "a", "--channels", "0"}, 2, "--channels wants a channel count (1 .. 64), not \"0\""},
      {{"publish", "a", "--channels", "65"}, 2, "--channels wants a channel count (1 .. 64)"},
      {{"publish", "a", "--channels", "2.5"}, 2, "--channels wants a channel count (1 .. 64)"},
      {{"publish", "a", "--seconds", "0.2", "--rate", "768000", "--channels", "64"}, 0, "ready"},
  });
}

// Status 2 stands for a command line that makes no sense, 1 for a sound command that failed while
// running, and 0 for help that was asked for.
TEST_F(PeerBadInput, FailuresAreNeverReportedAsSuccess) {
  ExpectRows({
      {{}, 2, "no command given (see osmivane-ndi-peer --help)"},
      {{"bogus"}, 2, "unknown command \"bogus\""},
      {{"publish"}, 2, "publish wants one NAME"},
      {{"publish", "a", "b"}, 2, "publish wants one NAME"},
      {{"hold"}, 2, "hold wants at least one NAME"},
      {{"receive", "x"}, 2, "receive wants SOURCE and OUT.wav"},
      {{"list", "x"}, 2, "list takes no names"},
      {{"list", "--bogus"}, 2, "unknown option --bogus"},
      {{"publish", "a", "--seconds"}, 2, "--seconds needs a value"},
      {{"publish", "a", "--tone", "440", "--silence"}, 2, "--tone, --silence and --no-audio exclude each other"},
      {{"--help"}, 0, "usage:\n  osmivane-ndi-peer list"},
      {{"publish", "--help"}, 0, "usage:"},
      {{"receive", "PEER (nobody)", Path("none.wav"), "--seconds", "0.5"}, 1,
       "no connection to the source \"PEER (nobody)\" (it never appeared"},
      {{"receive", "PEER (nobody)", Path("no/such/folder.wav"), "--seconds", "0.5"}, 1, "cannot write "},
  });
  EXPECT_FALSE(fs::exists(Path("none.wav"))) << "a failed receive leaves no empty WAV file";
}

// Each command would run for a day, so ending within the bound shows that the signal cut the wait
// short. An interrupted receive that never found its source still reports failure, while the other
// commands end with 0.
TEST_F(PeerBadInput, SignalsEndEveryWait) {
  ExpectRows({
      {{"publish", "long", "--seconds", "86400"}, 0, "ready", SIGTERM, "ready"},
      {{"hold", "held", "--seconds", "86400"}, 0, "ready", SIGINT, "ready"},
      {{"list", "--seconds", "86400"}, 0, "", SIGTERM},
      {{"receive", "PEER (nobody)", Path("late.wav"), "--seconds", "86400"}, 1, "no connection to the source", SIGTERM},
  });
}

TEST_F(PeerBadInput, RegistryFolderRefusalsSayWhich) {
  const std::string file = Path("a-file");
  std::ofstream(file).close();
  const std::string open = Path("open");
  // The mode is set by chmod afterwards, because the umask takes bits away from the mode a new
  // folder gets.
  fs::create_directory(open);
  ::chmod(open.c_str(), 0777);
  const std::string link = Path("link");
  // The link leads to the folder the last row accepts, so only its being a link can be the ground
  // for refusal.
  fs::create_directory_symlink(mRegistry.Path(), link);
  // Not owned by this user: a folder given away when running as root, else the root folder.
  std::string foreign = "/";
  // Root owns the root folder, so that folder would not count as foreign here.
  if (::geteuid() == 0) {
    foreign = Path("foreign");
    fs::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }
  const auto in = [](const std::string& folder) { return test::Env{{OSMIVANE_NDI_ENV_REGISTRY, folder}}; };
  const std::string refused = "the NDI runtime did not start: the NDI registry folder ";
  // With 0 seconds the commands have no time to wait out. The last row is the control: the same
  // list command succeeds in a good folder.
  ExpectRows({
      {{"list", "--seconds", "0"}, 1, refused + "\"relative/folder\" is not an absolute path", 0, "",
       in("relative/folder")},
      {{"list", "--seconds", "0"}, 1, refused + file + " is not a folder", 0, "", in(file)},
      {{"list", "--seconds", "0"}, 1, refused + link + " is a symbolic link", 0, "", in(link)},
      {{"list", "--seconds", "0"}, 1, refused + open + " is writable by every user", 0, "", in(open)},
      {{"list", "--seconds", "0"}, 1, refused + foreign + " is not owned by this user", 0, "", in(foreign)},
      {{"hold", "x", "--seconds", "0"}, 1, refused + file + " is not a folder", 0, "", in(file)},
      {{"list", "--seconds", "0"}, 0, "", 0, "", in(mRegistry.Path())},
  });
}

TEST_F(PeerBadInput, ListPrintsEachNameOnOneEscapedLine) {
  // The names hold a real line feed, escape character and tab. The 30 s keep them published while
  // the list below runs.
  test::ChildProcess held({PeerPath(), "hold", "two\nlines", "esc\x1b[2J", "tab\tbed", "--seconds", "30"}, Env());
  ASSERT_TRUE(held.WaitForLine("ready", 10s)) << held.Output();
  EXPECT_NE(held.Output().find("published PEER (two\\nlines)\n"), std::string::npos) << held.Output();
  auto [code, listed] = test::RunToEnd({PeerPath(), "list", "--seconds", "0.5"}, Env(), 10s);
  EXPECT_EQ(code, 0);
  // The whole output is compared, so a stray line fails too. The names come out sorted, not in the
  // order they were given to hold.
  EXPECT_EQ(listed, "PEER (esc\\x1B[2J)\nPEER (tab\\tbed)\nPEER (two\\nlines)\n");
}

// A plain TCP client that completes the handshake and then never reads.
int Squat(uint16_t port, const std::string& name) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Limits a receive to 2 s, so a sender that accepts the connection but never answers cannot hang
  // the test.
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const auto hello = ndi_standin::EncodeHandshake(ndi_standin::kHelloMagic, name);
  uint8_t header[ndi_standin::kHandshakeHeaderSize];
  // MSG_WAITALL asks for the whole header. A short count, from a timeout or a closed connection,
  // means not welcomed. The header's content is not checked.
  if (write(fd, hello.data(), hello.size()) != ssize_t(hello.size()) ||
      recv(fd, header, sizeof header, MSG_WAITALL) != ssize_t(sizeof header)) {
    close(fd);
    return -1;
  }
  // The caller owns the socket and has to close it.
  return fd;  // welcomed; from here on it reads nothing
}

TEST_F(PeerBadInput, ConnectionsThatNeverReadCannotStarveARealReceiver) {
  test::ChildProcess tone({PeerPath(), "publish", "tone", "--tone", "1000", "--seconds", "60"}, Env());
  ASSERT_TRUE(tone.WaitForLine("ready", 10s)) << tone.Output();
  const auto entry = ndi_standin::LookupSource(mRegistry.Path(), "PEER (tone)");
  ASSERT_TRUE(entry);
  // More squatters than the sender has slots: one name many times, and many names.
  std::vector<int> squatters;
  size_t welcomed = 0;
  // Even turns reuse one name 24 times and odd turns bring 24 different names, so neither a limit
  // per name nor one on the total is tested alone.
  for (int i = 0; i < 48; ++i) {
    const int fd = Squat(entry->port, i % 2 == 0 ? "squatter" : "squatter " + std::to_string(i));
    if (fd >= 0) ++welcomed;
    squatters.push_back(fd);
  }
  // Not an assertion that returns, since the sockets still have to be closed below.
  EXPECT_GE(welcomed, 24u) << "the squatters hold most slots";
  const std::string wav = Path("received.wav");
  // The squatters stay connected for the whole of this run; they are closed only after it, and
  // before the first check that can leave the test.
  auto [code, output] =
      test::RunToEnd({PeerPath(), "receive", "PEER (tone)", wav, "--seconds", "5"}, Env(), 30s, true);
  for (int fd : squatters)
    if (fd >= 0) close(fd);
  ASSERT_EQ(code, 0) << output;
  host::WavReadResult read = host::ReadWavFile(wav);
  ASSERT_TRUE(read.audio) << read.error;
  double energy = 0;
  for (float s : read.audio->samples) energy += double(s) * s;
  // The divisor is at least 1, so an empty recording gives an rms of 0 and fails below instead of
  // dividing by zero.
  const double rms = std::sqrt(energy / double(std::max<size_t>(1, read.audio->samples.size())));
  EXPECT_GT(read.audio->Frames(), 48000u) << "at least a second of the tone";
  // A sine of amplitude 0.5 has an rms of 0.5 / 1.414 = 0.354, so 0.304 to 0.404 passes. A
  // recording that is half silence would come to about 0.25 and fail, so gaps count as well as
  // level.
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);
}

}  // namespace
}  // namespace osmivane::ndi
