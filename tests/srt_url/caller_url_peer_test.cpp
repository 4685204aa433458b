// The address a listener offers for copying, pasted into the tools people
// call from: ffmpeg and srt-live-transmit (separate programs, Debian's own
// libsrt) call a libsrt listener on 127.0.0.1 with it, and the listener must
// see the stream id and passphrase that were copied.

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "transport/srt/srt_settings.h"
#include "transport/srt/srt_startup_guard.h"
#include "transport/srt/srt_url.h"

extern char** environ;

namespace osmivane::srt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct CopyCase {
  const char* name;
  const char* streamId;
  const char* passphrase;  // 10 bytes or more, as libsrt requires
  bool peersCarry;         // false: only our own paste reads it back
};

const CopyCase kCases[] = {
    {"AccessControl", "#!::r=live/stream,m=publish", "correct horse battery", true},
    {"SlashAndSpace", "live/stream 1", "pass phrase 1", true},
    {"Bang", "go!now", "secret!phrase!", true},
    {"At", "user@studio", "p@ssw0rd@home", true},
    {"NonAscii", "B\xC3\xBChne/Kanal 1", "p\xC3\xA4sswort-\xE6\x97\xA5\xE6\x9C\xAC", true},
    {"Ampersand", "studio&stage", "this & that too", false},
};

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A program started with its arguments as given (the address reaches the tool
// as one argument, as a user's quoted paste would), its output dropped.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), environ) != 0) mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Peer() {
    if (mPid <= 0) return;
    // The listener has seen what it needed; the peer is ended, bounded.
    kill(mPid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(mPid, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Started() const { return mPid > 0; }

 private:
  pid_t mPid = -1;
};

// A libsrt listener on a free loopback port, set up with our own socket
// options and the case's passphrase.
class Listener {
 public:
  explicit Listener(const std::string& passphrase) {
    SrtSettings settings;
    settings.mode = kSrtListener;
    settings.passphrase = passphrase;
    mSocket = srt_create_socket();
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mSocket == SRT_INVALID_SOCK || !ApplySrtSocketOptions(mSocket, settings, 16) ||
        srt_bind(mSocket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || srt_listen(mSocket, 1) != 0) {
      return;
    }
    sockaddr_in bound{};
    int length = sizeof bound;
    if (srt_getsockname(mSocket, reinterpret_cast<sockaddr*>(&bound), &length) == 0) mPort = ntohs(bound.sin_port);
  }
  ~Listener() {
    if (mAccepted != SRT_INVALID_SOCK) srt_close(mAccepted);
    if (mSocket != SRT_INVALID_SOCK) srt_close(mSocket);
  }
  int Port() const { return mPort; }

  // The stream id of the first caller admitted within `wait`, or nothing.
  // A caller with another passphrase is refused in the handshake and never
  // admitted.
  std::optional<std::string> AcceptStreamId(std::chrono::seconds wait) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
      sockaddr_storage peer{};
      int length = sizeof peer;
      mAccepted = srt_accept(mSocket, reinterpret_cast<sockaddr*>(&peer), &length);
      if (mAccepted != SRT_INVALID_SOCK) {
        char id[513] = {};
        int size = sizeof id - 1;
        if (srt_getsockflag(mAccepted, SRTO_STREAMID, id, &size) != 0) return std::nullopt;
        return std::string(id, static_cast<size_t>(size));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  SRTSOCKET mSocket = SRT_INVALID_SOCK;
  SRTSOCKET mAccepted = SRT_INVALID_SOCK;
  int mPort = 0;
};

enum class Tool { kFfmpeg, kSrtLiveTransmit };

// The caller, bounded by timeout(1), which ends its whole process group when
// it is told to stop.
std::vector<std::string> CallerCommand(Tool tool, const std::string& url, const fs::path& input) {
  if (tool == Tool::kFfmpeg) {
    return {"timeout", "20", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
            "anullsrc=r=48000:cl=stereo", "-t", "1", "-c:a", "aac", "-f", "mpegts", url};
  }
  // It reads standard input only from a pipe.
  return {"timeout", "20", "sh", "-c", "cat \"$0\" | srt-live-transmit -q -a no -chunk 1316 file://con \"$1\"",
          input.string(), url};
}

struct PeerParam {
  Tool tool;
  CopyCase copy;
};

void PrintTo(const PeerParam& p, std::ostream* os) {
  *os << (p.tool == Tool::kFfmpeg ? "ffmpeg " : "srt-live-transmit ") << p.copy.name;
}

class CopiedCallerAddress : public testing::TestWithParam<PeerParam> {
 protected:
  void SetUp() override {
    const char* program = GetParam().tool == Tool::kFfmpeg ? "ffmpeg" : "srt-live-transmit";
    if (!HaveTool(program) || !HaveTool("timeout")) GTEST_SKIP() << program << " is not installed";
    mDir = osmivane::test::MakeTempFolder("osmivane-caller");
    ASSERT_FALSE(mDir.empty());
    // Some transport-stream-sized input for srt-live-transmit to pass on.
    std::ofstream(mDir / "input.ts", std::ios::binary) << std::string(200 * 1316, '\x47');
  }
  void TearDown() override {
    if (!mDir.empty()) fs::remove_all(mDir);
  }

  SrtStartupGuard mGuard;
  fs::path mDir;
};

TEST_P(CopiedCallerAddress, ReachesTheListenerWithTheSameStreamIdAndPassphrase) {
  const CopyCase& c = GetParam().copy;
  Listener listener(c.passphrase);
  ASSERT_GT(listener.Port(), 0) << srt_getlasterror_str();
  const std::string url = MakeSrtCallerUrl("127.0.0.1", listener.Port(), c.streamId, c.passphrase);

  // Our own paste always gives back what was copied.
  const SrtUrl pasted = ParseSrtUrl(url);
  EXPECT_EQ(pasted.streamId, c.streamId) << url;
  EXPECT_EQ(pasted.passphrase, c.passphrase) << url;
  if (!c.peersCarry) {
    EXPECT_NE(url.find("%26"), std::string::npos) << "\"&\" would split the query: " << url;
    return;
  }

  Peer peer(CallerCommand(GetParam().tool, url, mDir / "input.ts"));
  ASSERT_TRUE(peer.Started());
  EXPECT_EQ(listener.AcceptStreamId(std::chrono::seconds(10)), c.streamId) << url;
}

std::vector<PeerParam> AllPeerParams() {
  std::vector<PeerParam> params;
  for (Tool tool : {Tool::kFfmpeg, Tool::kSrtLiveTransmit}) {
    for (const CopyCase& c : kCases) params.push_back({tool, c});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Peers, CopiedCallerAddress, testing::ValuesIn(AllPeerParams()),
                         [](const testing::TestParamInfo<PeerParam>& info) {
                           return std::string(info.param.tool == Tool::kFfmpeg ? "Ffmpeg" : "SrtLiveTransmit") +
                                  info.param.copy.name;
                         });

}  // namespace
}  // namespace osmivane::srt
