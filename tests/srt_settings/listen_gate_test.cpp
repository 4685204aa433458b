/*
 * Checks which callers an SRT listener admits and how a failed call is put into words. The first
 * two tests call the hook and the text function directly with tables of cases. The others run real
 * libsrt sockets on loopback: Listen opens a listener with the gate as its hook's argument, Call
 * connects to it and keeps the outcome, and AcceptOne takes the admitted caller and marks the gate
 * busy. The gate and the listener's settings have to be set before Listen, which applies them to
 * the socket.
 */
#include "transport/srt/listen_gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "transport/srt/srt_call_failure.h"
#include "transport/srt/srt_settings.h"
#include "transport/srt/srt_startup_guard.h"

namespace osmivane::srt {
namespace {

// Calls the hook as libsrt would, but with no valid socket and a null peer address, so the answer
// can rest only on the gate and the stream id. 0 admits the caller, -1 refuses it.
int Hook(ListenGate& gate, const char* streamId) {
  return AcceptSrtCaller(&gate, SRT_INVALID_SOCK, 5, nullptr, streamId);
}

// An empty required id admits whatever is sent, even nothing. Otherwise the whole id must match,
// case included: "Feed", "feed2" and "fee" all fail against "feed". A busy gate refuses even the
// right id.
TEST(AcceptSrtCaller, DecidesByBusyFlagAndStreamId) {
  struct Case {
    bool busy;
    const char* required;
    const char* sent;  // null: the caller sent none
    int expected;
  } cases[] = {
      {false, "", nullptr, 0},     {false, "", "anything", 0},   {false, "feed", "feed", 0},
      {false, "feed", nullptr, -1}, {false, "feed", "", -1},      {false, "feed", "Feed", -1},
      {false, "feed", "feed2", -1}, {false, "feed", "fee", -1},   {true, "", nullptr, -1},
      {true, "feed", "feed", -1},
  };
  for (const Case& c : cases) {
    ListenGate gate;
    gate.busy = c.busy;
    gate.requiredStreamId = c.required;
    EXPECT_EQ(Hook(gate, c.sent), c.expected)
        << "busy " << c.busy << " required '" << c.required << "' sent " << (c.sent ? c.sent : "none");
  }
}

// A connection that was up is reported as lost whatever the reason, as the receiver row with
// SRT_REJ_BADSECRET shows. Without one, a timeout or an unknown reason reads as no answer, and a
// bad secret as a refusal. The sender's sentences end with a full stop, the receiver's texts do
// not.
TEST(SrtCallFailureText, BuildsEachSidesWording) {
  struct Case {
    SrtSide side;
    bool connected;
    int reason;
    const char* expected;
  } cases[] = {
      {SrtSide::kSender, true, SRT_REJ_UNKNOWN, "The receiver went away. Calling again."},
      {SrtSide::kSender, false, SRT_REJ_BADSECRET, "Refused by studio: Incorrect passphrase."},
      {SrtSide::kSender, false, SRT_REJ_TIMEOUT, "No answer from studio:9000."},
      {SrtSide::kSender, false, SRT_REJ_UNKNOWN, "No answer from studio:9000."},
      {SrtSide::kReceiver, true, SRT_REJ_BADSECRET, "Sender lost: studio:9000"},
      {SrtSide::kReceiver, false, SRT_REJ_BADSECRET, "Refused by studio: Incorrect passphrase"},
      {SrtSide::kReceiver, false, SRT_REJ_TIMEOUT, "No answer from studio:9000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SrtCallFailureText(c.side, "studio", 9000, c.connected, c.reason), c.expected);
  }
}

// Real libsrt on 127.0.0.1: a listener set up the way the transports set it
// up, with the gate as its hook's argument, and callers against it.
using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(5);

// Port and address go in network byte order. Port 0 lets the system choose when binding.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

class AcceptGate : public testing::Test {
 protected:
  // The default is a listener that requires "studio-a"; a test that wants something else changes
  // it before Listen.
  void SetUp() override {
    listenerSettings.mode = kSrtListener;
    gate.requiredStreamId = "studio-a";
    listenerSettings.streamId = gate.requiredStreamId;
  }

  void TearDown() override {
    // Covers only the listener's side; each test closes the sockets that Call gave it. This runs
    // before the fixture's members are destroyed, so the listener is closed while the gate its
    // hook points to still exists.
    for (SRTSOCKET s : {accepted, listener}) {
      if (s != SRT_INVALID_SOCK) srt_close(s);
    }
  }

  // Listens on a free loopback port picked by the system.
  void Listen() {
    listener = srt_create_socket();
    ASSERT_NE(listener, SRT_INVALID_SOCK);
    ASSERT_TRUE(ApplySrtSocketOptions(listener, listenerSettings, 16));
    // The hook is in place before srt_listen, so no caller can get in without passing the gate.
    ASSERT_EQ(srt_listen_callback(listener, AcceptSrtCaller, &gate), 0);
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(srt_bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0) << srt_getlasterror_str();
    ASSERT_EQ(srt_listen(listener, 1), 0);
    sockaddr_in bound{};
    int length = sizeof bound;
    // The port was bound as 0, so the real one has to be read back before Call can use it.
    ASSERT_EQ(srt_getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    port = ntohs(bound.sin_port);
  }

  // An early return leaves SRTS_NONEXIST, which also counts as at least SRTS_BROKEN. The reason
  // tells the cases apart: SRT_REJ_UNKNOWN reads as "No answer", not as a refusal.
  struct CallResult {
    SRTSOCKET socket = SRT_INVALID_SOCK;
    SRT_SOCKSTATUS state = SRTS_NONEXIST;
    int reason = SRT_REJ_UNKNOWN;
  };

  // Calls the listener and waits (bounded) until the call connects or fails.
  CallResult Call(const std::string& streamId, const std::string& passphrase) {
    SrtSettings s;
    s.streamId = streamId;
    s.passphrase = passphrase;
    CallResult r;
    r.socket = srt_create_socket();
    if (r.socket == SRT_INVALID_SOCK || !ApplySrtSocketOptions(r.socket, s, 0)) return r;
    sockaddr_in to = Loopback(port);
    if (srt_connect(r.socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == SRT_ERROR) return r;
    const auto deadline = Clock::now() + std::chrono::seconds(8);
    do {
      r.state = srt_getsockstate(r.socket);
      // libsrt numbers its ended states from SRTS_BROKEN upwards, so this leaves the loop on
      // success and on failure alike. After 8 s the last state seen is returned.
      if (r.state == SRTS_CONNECTED || r.state >= SRTS_BROKEN) break;
      std::this_thread::sleep_for(kPoll);
    } while (Clock::now() < deadline);
    // Read while the socket is still open; the test closes it afterwards.
    r.reason = srt_getrejectreason(r.socket);
    return r;
  }

  // The transports' accept: non-blocking, a 128-byte address buffer.
  // A caller the hook admitted is queued before its call completes, so a
  // short wait is enough to show that none was.
  std::optional<std::string> AcceptOne(std::chrono::milliseconds wait = std::chrono::seconds(3)) {
    const auto deadline = Clock::now() + wait;
    do {
      sockaddr_storage peer{};
      int length = 128;
      const SRTSOCKET s = srt_accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
      if (s != SRT_INVALID_SOCK) {
        // The fixture owns the accepted socket from here on, and TearDown closes it.
        accepted = s;
        // The hook only reads this flag. Without setting it here, a second caller with the right
        // stream id would be admitted.
        gate.busy = true;
        return FormatPeerAddress(reinterpret_cast<sockaddr*>(&peer));
      }
      std::this_thread::sleep_for(kPoll);
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

  // The port the system gave the calling socket, in host byte order; the listener sees the same
  // number as the peer's port.
  static uint16_t LocalPort(SRTSOCKET s) {
    sockaddr_in a{};
    int length = sizeof a;
    srt_getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
  }

  // Declared first, so it outlives the other members.
  SrtStartupGuard guard;
  ListenGate gate;
  SrtSettings listenerSettings;
  SRTSOCKET listener = SRT_INVALID_SOCK;
  SRTSOCKET accepted = SRT_INVALID_SOCK;
  uint16_t port = 0;
};

TEST_F(AcceptGate, AdmitsTheRightStreamIdAndShowsThePeer) {
  Listen();
  const CallResult call = Call("studio-a", "");
  ASSERT_EQ(call.state, SRTS_CONNECTED);
  const auto peer = AcceptOne();
  ASSERT_TRUE(peer.has_value());
  EXPECT_EQ(*peer, "127.0.0.1:" + std::to_string(LocalPort(call.socket)));
  srt_close(call.socket);
}

TEST_F(AcceptGate, RefusesAWrongOrMissingStreamId) {
  Listen();
  // Another id, the right id in different case, and none at all.
  for (const char* sent : {"studio-b", "Studio-A", ""}) {
    const CallResult call = Call(sent, "");
    EXPECT_GE(call.state, SRTS_BROKEN) << sent;
    EXPECT_EQ(SrtCallFailureText(SrtSide::kReceiver, "127.0.0.1", port, false, call.reason),
              "Refused by 127.0.0.1: Rogue peer or incorrect parameters")
        << sent;
    srt_close(call.socket);
  }
  // The refused calls must have left nothing in the accept queue.
  EXPECT_FALSE(AcceptOne(std::chrono::milliseconds(200)).has_value());
}

TEST_F(AcceptGate, RefusesASecondCallerWhileBusy) {
  Listen();
  const CallResult first = Call("studio-a", "");
  ASSERT_EQ(first.state, SRTS_CONNECTED);
  // This step also marks the gate busy, which is what the second call runs into.
  ASSERT_TRUE(AcceptOne().has_value());
  const CallResult second = Call("studio-a", "");
  EXPECT_GE(second.state, SRTS_BROKEN);
  EXPECT_EQ(SrtCallFailureText(SrtSide::kSender, "127.0.0.1", port, false, second.reason),
            "Refused by 127.0.0.1: Rogue peer or incorrect parameters.");
  // Turning the second caller away must not disturb the first.
  EXPECT_EQ(srt_getsockstate(first.socket), SRTS_CONNECTED);
  srt_close(second.socket);
  srt_close(first.socket);
}

TEST_F(AcceptGate, AcceptsAnyCallerWhenNoStreamIdIsRequired) {
  gate.requiredStreamId.clear();
  listenerSettings.streamId.clear();
  Listen();
  const CallResult call = Call("", "");
  EXPECT_EQ(call.state, SRTS_CONNECTED);
  EXPECT_TRUE(AcceptOne().has_value());
  srt_close(call.socket);
}

TEST_F(AcceptGate, AWrongPassphraseFailsWithTheLibrarysReason) {
  // Set before Listen, because the passphrase reaches the socket with its other options there.
  listenerSettings.passphrase = "right-passphrase";
  Listen();
  // The stream id is right, so only the passphrase can make the call fail.
  const CallResult wrong = Call("studio-a", "wrong-passphrase");
  EXPECT_GE(wrong.state, SRTS_BROKEN);
  EXPECT_EQ(wrong.reason, SRT_REJ_BADSECRET);
  EXPECT_EQ(SrtCallFailureText(SrtSide::kSender, "127.0.0.1", port, false, wrong.reason),
            "Refused by 127.0.0.1: Incorrect passphrase.");
  EXPECT_EQ(SrtCallFailureText(SrtSide::kReceiver, "127.0.0.1", port, false, wrong.reason),
            "Refused by 127.0.0.1: Incorrect passphrase");
  srt_close(wrong.socket);
  // The same listener must still take a good call after a failed one.
  const CallResult right = Call("studio-a", "right-passphrase");
  EXPECT_EQ(right.state, SRTS_CONNECTED);
  srt_close(right.socket);
}

// The transports poll srt_accept every 2 ms; Debian's libsrt would log an
// error on each empty poll unless the startup guard turned its logging down.
TEST_F(AcceptGate, PollingForCallersWritesNoLog) {
  Listen();
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  // Flushed before the switch, so that older buffered output goes to the real stderr and not into
  // the capture.
  std::fflush(stderr);
  // Keeps a second descriptor for the real stderr, which the switch back needs.
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  for (int i = 0; i < 20; ++i) {
    sockaddr_storage peer{};
    int length = 128;
    EXPECT_EQ(srt_accept(listener, reinterpret_cast<sockaddr*>(&peer), &length), SRT_INVALID_SOCK);
  }
  // Flushed again before switching back, so that buffered text still lands in the capture and is
  // counted.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fseek(capture, 0, SEEK_END);
  // The position at the file's end is the number of bytes written, so a single logged character
  // fails the test.
  EXPECT_EQ(std::ftell(capture), 0L) << "libsrt wrote to stderr";
  std::fclose(capture);
}

TEST_F(AcceptGate, NobodyListeningReadsAsNoAnswer) {
  // Opened only to learn a port number that was free a moment ago.
  Listen();
  srt_close(listener);  // the port is now free and nobody answers on it
  // Keeps TearDown from closing the same socket a second time.
  listener = SRT_INVALID_SOCK;
  const CallResult call = Call("", "");
  EXPECT_GE(call.state, SRTS_BROKEN);
  EXPECT_EQ(SrtCallFailureText(SrtSide::kReceiver, "127.0.0.1", port, false, call.reason),
            "No answer from 127.0.0.1:" + std::to_string(port));
  srt_close(call.socket);
}

}  // namespace
}  // namespace osmivane::srt
