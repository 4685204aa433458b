// SrtSender against libsrt peers in this process on 127.0.0.1: the statuses
// and texts the editor shows, for refused settings, a receiver nobody runs,
// a wrong passphrase, a refused stream id, listening, sending, and a
// receiver that goes away and comes back.

#include "transport/srt/srt_sender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <memory>
#include <cstdio>
#include <chrono>
#include <thread>

#include "tests/srt_sender/srt_peer.h"
#include "transport/srt/peer_address.h"
#include "transport/srt/srt_startup_guard.h"

namespace osmivane::srt {
namespace {

using namespace osmivane::srt::test;

// Each test drives one sender against peers on a free loopback port. The sender changes its status
// while the test waits, so tests wait for a status first and read the error text and the peer
// after it.
class SrtSenderTest : public ::testing::Test {
 protected:
  // A complete set of caller settings; a test changes only the field it is about, so that field
  // alone explains the outcome.
  SrtSettings Caller(int port) const {
    SrtSettings s;
    s.mode = kSrtCaller;
    s.host = "127.0.0.1";
    s.port = port;
    s.latency = 40;
    return s;
  }
  // The host is cleared because a listener must reach the waiting status without one.
  SrtSettings Listener(int port) const {
    SrtSettings s = Caller(port);
    s.mode = kSrtListener;
    s.host.clear();
    return s;
  }
  // Gives false when the status was not seen in time. Steps that sit out a call's timeout or the
  // pause between attempts need more than the default 2 s.
  bool StatusBecomes(SrtSenderStatus status, std::chrono::milliseconds timeout = 2s) {
    return WaitFor([&] { return sender.Status() == status; }, timeout);
  }

  // Declared before the sender, so it is built first and destroyed last: the sender's whole life
  // lies within the guard's.
  SrtStartupGuard library;
  SrtSender sender;
};

TEST_F(SrtSenderTest, RefusedSettingsAreShownAndNothingIsCalled) {
  const int port = FreeUdpPort();
  struct Case {
    const char* what;
    std::function<void(SrtSettings&)> change;
    SrtSenderStatus status;
    std::string error;
  };
  // The values lie just outside the limits: 9 and 80 characters against 10 to 79, ports 0 and
  // 65536 against 1 to 65535. A missing host has a status of its own and leaves the error text
  // empty.
  const Case cases[] = {
      {"no host", [](SrtSettings& s) { s.host.clear(); }, kSrtSendNeedsHost, ""},
      {"9-character passphrase", [](SrtSettings& s) { s.passphrase = "123456789"; }, kSrtSendFailed,
       "The passphrase must be 10 to 79 characters long."},
      {"80-character passphrase", [](SrtSettings& s) { s.passphrase.assign(80, 'p'); }, kSrtSendFailed,
       "The passphrase must be 10 to 79 characters long."},
      {"port 0", [](SrtSettings& s) { s.port = 0; }, kSrtSendFailed, "The port must be 1 to 65535."},
      {"port 65536", [](SrtSettings& s) { s.port = 65536; }, kSrtSendFailed, "The port must be 1 to 65535."},
      {"listener on port -1", [](SrtSettings& s) { s.mode = kSrtListener; s.port = -1; }, kSrtSendFailed,
       "The port must be 1 to 65535."},
  };
  for (const Case& c : cases) {
    SrtSettings s = Caller(port);
    c.change(s);
    sender.Start(s);
    EXPECT_TRUE(StatusBecomes(c.status)) << c.what << ": status " << sender.Status();
    EXPECT_EQ(sender.Error(), c.error) << c.what;
    // The next case starts the same sender again, so Stop must leave it idle by the time it
    // returns; the status is checked without waiting.
    sender.Stop();
    EXPECT_EQ(sender.Status(), kSrtSendIdle);
  }
}

// The inner edges of the passphrase limits, 10 and 79, must lead to a real encrypted connection,
// not just pass a check.
TEST_F(SrtSenderTest, PassphrasesOf10And79CharactersAreTaken) {
  for (size_t length : {10u, 79u}) {
    SrtSettings s = Caller(FreeUdpPort());
    s.passphrase.assign(length, 'k');
    // The receiver listens with the same passphrase before Start, so the first call already finds
    // it.
    PeerListener encrypted(s.port, s.passphrase);
    ASSERT_TRUE(encrypted.ok);
    sender.Start(s);
    EXPECT_TRUE(encrypted.Accept(5s)) << length;
    EXPECT_TRUE(StatusBecomes(kSrtSendSending)) << length << ": " << sender.Error();
    sender.Stop();
  }
}

TEST_F(SrtSenderTest, NobodyListeningGivesNoAnswerAfterTheTimeoutThenCallsAgain) {
  const int port = FreeUdpPort();
  sender.Start(Caller(port));
  // The status turns only when the call has timed out, hence 6 s instead of the default 2 s.
  EXPECT_TRUE(StatusBecomes(kSrtSendRetrying, 6s));
  // This text names host and port, while a refusal names the host alone.
  EXPECT_EQ(sender.Error(), "No answer from 127.0.0.1:" + std::to_string(port) + ".");
  EXPECT_TRUE(StatusBecomes(kSrtSendCalling, 3s)) << "a new attempt 2 s later";
  EXPECT_EQ(sender.Dropouts(), 0) << "no peer is no dropout";
}

TEST_F(SrtSenderTest, RefusalsNameTheReceiverAndLibsrtsReason) {
  struct Case {
    const char* what;
    std::string listenerPassphrase, listenerStreamId, senderPassphrase, senderStreamId, reason;
  };
  const Case cases[] = {
      {"wrong passphrase", "the right passphrase", "", "a wrong passphrase", "", "Incorrect passphrase"},
      {"refused stream id", "", "live/a", "", "live/b", "Rogue peer or incorrect parameters"},
  };
  for (const Case& c : cases) {
    const int port = FreeUdpPort();
    PeerListener receiver(port, c.listenerPassphrase, c.listenerStreamId);
    ASSERT_TRUE(receiver.ok);
    SrtSettings s = Caller(port);
    s.passphrase = c.senderPassphrase;
    s.streamId = c.senderStreamId;
    sender.Start(s);
    EXPECT_TRUE(StatusBecomes(kSrtSendRetrying, 5s)) << c.what;
    EXPECT_EQ(sender.Error(), "Refused by 127.0.0.1: " + c.reason + ".") << c.what;
    EXPECT_EQ(sender.Peer(), "");
    sender.Stop();
  }
}

// The first message of a connection's stream begins with the PAT; a message
// holds up to seven whole packets.
bool BeginsWithPat(const std::vector<uint8_t>& m) {
  return !m.empty() && m.size() % 188 == 0 && m.size() <= 1316 && m[0] == 0x47 && (m[1] & 0x1F) == 0 && m[2] == 0 && m[4] == 0 && m[5] == 0x00;
}

TEST_F(SrtSenderTest, CallerSendsAndCallsAgainWhenTheReceiverReturns) {
  const int port = FreeUdpPort();
  SrtSettings s = Caller(port);
  s.streamId = "live/a";
  // Held by pointer so that the test can end this receiver midway and later open another on the
  // same port.
  auto receiver = std::make_unique<PeerListener>(port, "", "live/a");
  sender.Start(s);
  ASSERT_TRUE(receiver->Accept(5s));
  ASSERT_TRUE(StatusBecomes(kSrtSendSending)) << sender.Error();
  EXPECT_EQ(sender.Peer(), "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(sender.Error(), "");
  // This must be the first read on the connection, since only the stream's first message is sure
  // to begin with the PAT.
  EXPECT_TRUE(BeginsWithPat(ReceiveMessage(receiver->client, 2s)));

  // A new service name alone is stored without reconnecting.
  s.name = "Drums";
  sender.Start(s);
  std::this_thread::sleep_for(100ms);
  // The receiver's own socket is the evidence: a reconnect would have ended this connection.
  EXPECT_EQ(srt_getsockstate(receiver->client), SRTS_CONNECTED);
  EXPECT_EQ(sender.Status(), kSrtSendSending);

  receiver.reset();
  ASSERT_TRUE(StatusBecomes(kSrtSendRetrying, 5s));
  EXPECT_EQ(sender.Error(), "The receiver went away. Calling again.");
  EXPECT_EQ(sender.Peer(), "");

  receiver = std::make_unique<PeerListener>(port, "", "live/a");
  // The 8 s cover the 2 s pause between attempts and the new call itself.
  ASSERT_TRUE(receiver->Accept(8s)) << "served again";
  EXPECT_TRUE(StatusBecomes(kSrtSendSending)) << sender.Error();
  EXPECT_TRUE(BeginsWithPat(ReceiveMessage(receiver->client, 2s))) << "the new connection's stream starts afresh";

  sender.Stop();
  EXPECT_EQ(sender.Status(), kSrtSendIdle);
  EXPECT_EQ(sender.Peer(), "");
}

TEST_F(SrtSenderTest, ListenerServesOneReceiverAtATimeAndWaitsAgainWhenItGoes) {
  const int port = FreeUdpPort();
  SrtSettings s = Listener(port);
  s.streamId = "live/a";
  sender.Start(s);
  ASSERT_TRUE(StatusBecomes(kSrtSendWaiting));
  std::this_thread::sleep_for(50ms);  // the listening socket exists after the first pass
  EXPECT_EQ(sender.Error(), "");

  {
    // The block ends this caller before the right one calls. Its refusal must leave the sender
    // free to serve the next.
    PeerCaller wrongId(port, "live/b");
    EXPECT_FALSE(wrongId.Connected()) << "refused stream id";
  }
  auto first = std::make_unique<PeerCaller>(port, "live/a");
  ASSERT_TRUE(first->Connected());
  ASSERT_TRUE(StatusBecomes(kSrtSendSending));
  // The peer's port is the caller's local port, so the text shows which caller is being served.
  EXPECT_EQ(sender.Peer(), "127.0.0.1:" + std::to_string(first->LocalPort()));
  EXPECT_TRUE(BeginsWithPat(ReceiveMessage(first->Socket(), 2s)));
  {
    // It sends the right stream id, so the only ground for refusing it is that the first is still
    // connected.
    PeerCaller second(port, "live/a");
    EXPECT_FALSE(second.Connected()) << "one receiver at a time";
  }
  first.reset();
  ASSERT_TRUE(StatusBecomes(kSrtSendWaiting, 5s));
  EXPECT_EQ(sender.Peer(), "");
  // Unlike a caller, which reports that the receiver went away, a listener goes back to waiting
  // with no error text.
  EXPECT_EQ(sender.Error(), "");

  PeerCaller again(port, "live/a");
  ASSERT_TRUE(again.Connected()) << "served again";
  EXPECT_TRUE(StatusBecomes(kSrtSendSending));
  EXPECT_TRUE(BeginsWithPat(ReceiveMessage(again.Socket(), 2s)));
}

// A receiver that calls 127.0.0.1:port until it is let in, then reads
// everything it is sent, on a thread of its own. Times are seconds since it
// was made.
class ReadingCaller {
 public:
  explicit ReadingCaller(int port) : mThread([this, port] { Run(port); }) {}
  ~ReadingCaller() {
    mStop = true;
    mThread.join();
  }
  double FirstMessageAt() const { return mFirstMessageAt.load(); }
  double LastMessageAt() const { return mLastMessageAt.load(); }
  bool Connected() const { return mConnected.load(); }
  double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count(); }

 private:
  void Run(int port) {
    std::vector<char> buffer(1500);
    while (!mStop) {
      SrtSettings s;
      const SRTSOCKET socket = srt_create_socket();
      const sockaddr_in a = Loopback(port);
      ApplySrtSocketOptions(socket, s, 0);
      srt_connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      WaitFor([&] { return mStop || srt_getsockstate(socket) != SRTS_CONNECTING; }, 5s);
      while (!mStop && srt_getsockstate(socket) == SRTS_CONNECTED) {
        mConnected = true;
        while (srt_recvmsg(socket, buffer.data(), static_cast<int>(buffer.size())) > 0) {
          if (mFirstMessageAt.load() < 0) mFirstMessageAt = Now();
          mLastMessageAt = Now();
        }
        std::this_thread::sleep_for(5ms);
      }
      mConnected = false;
      srt_close(socket);
      std::this_thread::sleep_for(100ms);  // refused (the gate is busy) or let go: call again
    }
  }

  const std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
  std::atomic<bool> mStop{false};
  std::atomic<bool> mConnected{false};
  std::atomic<double> mFirstMessageAt{-1};
  std::atomic<double> mLastMessageAt{-1};
  std::thread mThread;
};

// Callers that connect and never read (libsrt acknowledges for them) are let
// go a few seconds after they got in; the reading receiver calling behind
// them is sent to, and stays served past its own check. One rogue (silent,
// or sending garbage), then fifty callers at once with the reader among them.
struct RogueCase {
  const char* name;
  int rogues;
  double servedWithin;  // seconds from the reader's first call to its first message
  bool garbage;         // the rogues send bytes that are no stream
};

class SrtListenerRogues : public ::testing::TestWithParam<RogueCase> {
 protected:
  SrtStartupGuard library;
};

TEST_P(SrtListenerRogues, ACallerThatDoesNotReadIsLetGoAndTheReaderIsServed) {
  const RogueCase& c = GetParam();
  SrtSettings s;
  s.mode = kSrtListener;
  s.latency = 40;
  SrtSender listener;
  const int port = FreeUdpPort();
  s.port = port;
  listener.Start(s);
  ASSERT_TRUE(WaitFor([&] { return listener.Status() == kSrtSendWaiting; }, 2s));
  std::this_thread::sleep_for(50ms);  // the listening socket exists after the first pass
  std::vector<SRTSOCKET> rogues;
  std::unique_ptr<ReadingCaller> reader;
  const sockaddr_in a = Loopback(port);
  for (int i = 0; i < c.rogues; ++i) {
    const SrtSettings callerDefaults;
    rogues.push_back(srt_create_socket());
    ApplySrtSocketOptions(rogues.back(), callerDefaults, 0);
    srt_connect(rogues.back(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (i == c.rogues / 2 && c.rogues > 1) reader = std::make_unique<ReadingCaller>(port);
  }
  if (c.rogues == 1) {
    ASSERT_TRUE(WaitFor([&] { return listener.Status() == kSrtSendSending; }, 2s));
    if (c.garbage) {
      ASSERT_TRUE(WaitFor([&] { return srt_getsockstate(rogues[0]) == SRTS_CONNECTED; }, 2s));
      const std::vector<char> bytes(1316, static_cast<char>(0xAB));
      for (int i = 0; i < 50; ++i) srt_sendmsg(rogues[0], bytes.data(), static_cast<int>(bytes.size()), -1, 0);
    }
    reader = std::make_unique<ReadingCaller>(port);
  }
  ASSERT_TRUE(WaitFor([&] { return reader->FirstMessageAt() >= 0; }, std::chrono::seconds(20)))
      << c.rogues << " rogues: the reader was never sent to";
  EXPECT_LT(reader->FirstMessageAt(), c.servedWithin) << c.rogues << " rogues";
  std::printf("%d non-reading callers%s: the reader was sent to %.2f s after its first call\n", c.rogues,
              c.garbage ? " sending garbage" : "", reader->FirstMessageAt());
  // Past its own check (latency plus 3 s), it is still being sent to.
  const double servedAt = reader->FirstMessageAt();
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  EXPECT_TRUE(reader->Connected()) << c.rogues << " rogues";
  EXPECT_GT(reader->LastMessageAt(), servedAt + 4.0) << c.rogues << " rogues";
  EXPECT_EQ(listener.Status(), kSrtSendSending);
  for (SRTSOCKET r : rogues) srt_close(r);
  reader.reset();
  listener.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Rogues, SrtListenerRogues,
    ::testing::Values(RogueCase{"OneSilent", 1, 5.0, false}, RogueCase{"OneSendingGarbage", 1, 5.0, true},
                      RogueCase{"FiftyAtOnceWithTheReaderAmongThem", 49, 12.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SrtSenderTest, ListeningOnAPortTakenByAnotherListenerRetries) {
  const int port = FreeUdpPort();
  PeerListener other(port);
  ASSERT_TRUE(other.ok);
  sender.Start(Listener(port));
  ASSERT_TRUE(StatusBecomes(kSrtSendRetrying));
  // rfind from position 0 tests for a prefix; the reason after the bracket is left open.
  EXPECT_EQ(sender.Error().rfind("Cannot listen on port " + std::to_string(port) + " (", 0), 0u) << sender.Error();
}

// A name lookup that takes a second and finds nothing.
bool SlowLookup(const std::string&, int, PeerAddress&, bool& lookedUp) {
  // Stands in for ResolvePeerAddress, with the same parameters. The sleep holds up the sender's
  // worker while the audio thread goes on writing.
  std::this_thread::sleep_for(1s);
  lookedUp = true;
  return false;
}

// The stream's service description names the provider the sender was made
// with (the plug-in makes it with its maker's name).
TEST(SrtSenderProvider, TheServiceDescriptionCarriesTheProviderName) {
  SrtStartupGuard library;
  SrtSender sender("Quorvellan");
  const int port = FreeUdpPort();
  SrtSettings s;
  s.mode = kSrtCaller;
  s.host = "127.0.0.1";
  s.port = port;
  s.latency = 40;
  s.name = "Drums";
  PeerListener receiver(port, "", "");
  sender.Start(s);
  ASSERT_TRUE(receiver.Accept(5s));
  const std::string provider = "Quorvellan";
  bool found = false;
  // The description need not be in the first message, so up to 20 are read. Each is searched on
  // its own, so the name has to lie whole within one.
  for (int i = 0; i < 20 && !found; ++i) {
    const std::vector<uint8_t> message = ReceiveMessage(receiver.client, 2s);
    found = std::search(message.begin(), message.end(), provider.begin(), provider.end()) != message.end();
  }
  EXPECT_TRUE(found);
  sender.Stop();
}

TEST(SrtSenderLookup, ASlowLookupLeavesNoExtraLatencyInTheRing) {
  SrtStartupGuard library;
  // The provider name stays empty here; the second argument replaces the name lookup.
  SrtSender sender({}, SlowLookup);
  std::atomic<bool> stop{false};
  // The host's audio thread: 480 frames every 10 ms.
  std::thread feeder([&] {
    // 480 frames are 10 ms at 48000 Hz, so the feeder writes in real time. Both channels read the
    // same buffer.
    std::vector<double> channel(480, 0.25);
    const double* inputs[2] = {channel.data(), channel.data()};
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
      sender.Tap().Write(inputs, 2, 480, 1.0f);
      // The wake-up time advances by a fixed step instead of sleeping 10 ms after each write, so
      // late wake-ups don't add up and lower the rate.
      next += 10ms;
      std::this_thread::sleep_until(next);
    }
  });
  SrtSettings s;
  s.host = "slow.example";
  s.port = 9000;
  sender.SetRate(48000);
  sender.SetLatency(0.04);
  sender.Start(s);
  // The 3 s leave room for the one-second lookup. From the feeder's start to its join the checks
  // are EXPECT only: an ASSERT would return with the thread still joinable, which ends the
  // process.
  EXPECT_TRUE(WaitFor([&] { return sender.Status() == kSrtSendRetrying; }, 3s));
  EXPECT_EQ(sender.Error(), "Cannot find slow.example.");
  std::this_thread::sleep_for(500ms);  // between two attempts, 2 s apart
  // The second the worker spent in the lookup is not kept as latency: the
  // ring holds about the 40 ms target again (it would hold half a second
  // more if the clock had gone on from before the lookup).
  EXPECT_LT(sender.Tap().Ring()->Fill(), 48000u / 10);
  // The feeder writes into the sender, so it has to end before the sender is destroyed.
  stop.store(true);
  feeder.join();
}

TEST(PeerAddress, NumbersAreTakenAsTheyAreAndNamesByTheirIpv4AddressFirst) {
  struct Case {
    const char* host;
    bool ok, lookedUp;
    int family;
  };
  for (const Case c : {Case{"127.0.0.1", true, false, AF_INET}, Case{"::1", true, false, AF_INET6},
                       Case{"localhost", true, true, AF_INET}, Case{"", false, false, 0}}) {
    PeerAddress a;
    bool lookedUp = true;
    EXPECT_EQ(ResolvePeerAddress(c.host, 9000, a, lookedUp), c.ok) << c.host;
    EXPECT_EQ(lookedUp, c.lookedUp) << c.host;
    if (!c.ok) continue;
    EXPECT_EQ(a.address.ss_family, c.family) << c.host;
    EXPECT_EQ(FormatPeerAddress(reinterpret_cast<const sockaddr*>(&a.address)),
              std::string(c.family == AF_INET ? "127.0.0.1" : "::1") + ":9000")
        << c.host;
  }
  PeerAddress a;
  bool lookedUp = false;
  EXPECT_FALSE(ResolvePeerAddress("127.0.0.1", 0, a, lookedUp));
}

}  // namespace
}  // namespace osmivane::srt
