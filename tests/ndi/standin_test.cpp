// The stand-in NDI runtime itself: it carries audio between instances and
// processes over loopback, keeps frames self-consistent, reconnects by name,
// never blocks the sender, and drops a connection on a malformed message.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_wire.h"
#include "tests/ndi/standin_access.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;
using namespace osmivane::ndi_standin;

// At 48000 Hz, 480 frames last 10 ms, which is where the timecode step of 100000 between frames in
// the first test comes from.
constexpr int kFrames = 480;
constexpr int kStride = 1920;  // floats per channel, as the send clock's block has it

// Owns the samples that its frames point into, so a Block has to outlive each send of its Frame().
// Channels are planar and 1920 floats apart although only 480 are used: channel 1 starts at float
// 1920, not at 480, so code that ignores the stride reads the wrong values.
struct Block {
  std::vector<float> samples = std::vector<float>(8 * kStride);
  // Gives each sample a value that names its frame, channel and position: k = 3, c = 1, i = 479
  // gives 31479. The values are whole numbers small enough for a float to hold exactly, so the
  // tests can compare them with EXPECT_EQ.
  void Fill(int k) {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kFrames; ++i) samples[size_t(c * kStride + i)] = float(k * 10000 + c * 1000 + i);
  }
  // Describes the block without copying it: the stride is in bytes (1920 * 4 = 7680), and the
  // timecode is left for the runtime to fill in.
  NdiAudioFrameV3 Frame() {
    return {48000, 2, kFrames, kNdiTimecodeSynthesize, kNdiFourccFltp, reinterpret_cast<uint8_t*>(samples.data()),
            kStride * 4, nullptr, 0};
  }
};

// Keeps a list of the instances its helpers create, so they are destroyed even when a failed
// ASSERT leaves a test body early.
class StandinRuntimeTest : public test::StandinTest {
 protected:
  // Runs before the fixture's members are destroyed, so mRuntime still holds its lease during
  // these destroy calls.
  void TearDown() override {
    for (NdiRecvInstance* r : mReceivers) test::Api().recv_destroy(r);
    for (NdiSendInstance* s : mSenders) test::Api().send_destroy(s);
    test::StandinTest::TearDown();
  }
  // Takes the short name; receivers look for it as "TEST (name)", with the machine label set in
  // SetUp. A refused sender comes back as null and is not listed.
  NdiSendInstance* Sender(const char* name) {
    NdiSendSettings settings{name, nullptr, false, false};
    NdiSendInstance* sender = test::Api().send_create(&settings);
    if (sender != nullptr) mSenders.push_back(sender);
    return sender;
  }
  // Takes the sender off the list so that TearDown does not destroy it a second time. The sender
  // must come from Sender() and still be listed, because erasing the end iterator is undefined.
  void DestroySender(NdiSendInstance* sender) {
    mSenders.erase(std::find(mSenders.begin(), mSenders.end(), sender));
    test::Api().send_destroy(sender);
  }
  // Unlike Sender, this needs the full name, such as "TEST (tone)". The source need not exist yet.
  NdiRecvInstance* Receiver(const char* fullName) {
    NdiRecvSettingsV3 settings{{fullName, nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly, false, "Osmivane"};
    NdiRecvInstance* receiver = test::Api().recv_create_v3(&settings);
    if (receiver != nullptr) mReceivers.push_back(receiver);
    return receiver;
  }
  // Asks both ends, since one may count the connection before the other does. Tests that check
  // what arrives send only after this, so their first frame has a receiver.
  static bool Connected(NdiSendInstance* s, NdiRecvInstance* r) {
    return test::Eventually([&] {
      return test::Api().send_get_no_connections(s, 0) > 0 && test::Api().recv_get_no_connections(r) > 0;
    });
  }
  // Captures one audio frame within a bounded number of tries.
  static bool Capture(NdiRecvInstance* r, NdiAudioFrameV3& frame) {
    // At 50 ms a try the wait is bounded at about 5 s. Results other than audio are passed over;
    // after a true return the caller has to free the frame.
    for (int i = 0; i < 100; ++i)
      if (test::Api().recv_capture_v3(r, nullptr, &frame, nullptr, 50) == kNdiFrameAudio) return true;
    return false;
  }
  NdiRuntimeLease mRuntime;  // the table is used only under a lease, as the transports do
  std::vector<NdiSendInstance*> mSenders;
  std::vector<NdiRecvInstance*> mReceivers;
};

TEST_F(StandinRuntimeTest, CarriesPlanarFloatAudioSelfConsistently) {
  NdiSendInstance* sender = Sender("tone");
  ASSERT_NE(sender, nullptr);
  EXPECT_STREQ(test::Api().send_get_source_name(sender)->name, "TEST (tone)");
  NdiRecvInstance* receiver = Receiver("TEST (tone)");
  ASSERT_TRUE(Connected(sender, receiver));
  // Counters are compared as differences from this reading, so whatever they held earlier does not
  // matter.
  auto before = test::Stats();
  Block block;
  for (int k = 0; k < 10; ++k) {
    // The same buffer is refilled straight after each send, so the sample checks below also show
    // that a queued frame does not change with the caller's memory.
    block.Fill(k);
    NdiAudioFrameV3 frame = block.Frame();
    test::Api().send_send_audio_v3(sender, &frame);
  }
  int64_t lastTimecode = 0;
  for (int k = 0; k < 10; ++k) {
    NdiAudioFrameV3 frame{};
    ASSERT_TRUE(Capture(receiver, frame)) << k;
    EXPECT_EQ(frame.sampleRate, 48000);
    EXPECT_EQ(frame.channels, 2);
    EXPECT_EQ(frame.samples, kFrames);
    EXPECT_EQ(frame.fourcc, kNdiFourccFltp);
    // Only a lower bound of 1920 bytes: the receiver may lay channels out with a different stride
    // than the sender, so channels are located by the received stride.
    ASSERT_GE(frame.channelStrideBytes, kFrames * 4);
    for (int c = 0; c < 2; ++c) {
      const float* channel = reinterpret_cast<const float*>(frame.data + c * frame.channelStrideBytes);
      EXPECT_EQ(channel[0], float(k * 10000 + c * 1000));
      EXPECT_EQ(channel[kFrames - 1], float(k * 10000 + c * 1000 + kFrames - 1));
    }
    if (k > 0) {
      EXPECT_EQ(frame.timecode - lastTimecode, 100000) << "10 ms in 100 ns units";
    }
    lastTimecode = frame.timecode;
    test::Api().recv_free_audio_v3(receiver, &frame);
  }
  auto after = test::Stats();
  EXPECT_EQ(after.framesCaptured - before.framesCaptured, 10);
  EXPECT_EQ(after.framesFreed - before.framesFreed, 10);
  EXPECT_EQ(after.misuse, before.misuse);
}

TEST_F(StandinRuntimeTest, FramesWithoutPlayableAudioArriveWithoutData) {
  NdiSendInstance* sender = Sender("odd");
  NdiRecvInstance* receiver = Receiver("TEST (odd)");
  ASSERT_TRUE(Connected(sender, receiver));
  // Left at its initial zeros, because these cases check only the frame's description.
  Block block;
  struct Case {
    const char* what;
    uint32_t fourcc;
    int samples;
    bool data;
  };
  const Case cases[] = {
      {"another format", uint32_t('U') | uint32_t('Y') << 8 | uint32_t('V') << 16 | uint32_t('Y') << 24, kFrames, true},
      {"no samples", kNdiFourccFltp, 0, true},
      {"no data", kNdiFourccFltp, kFrames, false},
  };
  // Each frame differs from a playable one in a single field. It still arrives with its fourcc and
  // sample count, but with null data and a zero stride, so a receiver must look at data before
  // reading samples.
  for (const Case& c : cases) {
    NdiAudioFrameV3 frame = block.Frame();
    frame.fourcc = c.fourcc;
    frame.samples = c.samples;
    if (!c.data) frame.data = nullptr;
    test::Api().send_send_audio_v3(sender, &frame);
    NdiAudioFrameV3 got{};
    ASSERT_TRUE(Capture(receiver, got)) << c.what;
    EXPECT_EQ(got.fourcc, c.fourcc) << c.what;
    EXPECT_EQ(got.samples, c.samples) << c.what;
    EXPECT_EQ(got.data, nullptr) << c.what;
    EXPECT_EQ(got.channelStrideBytes, 0) << c.what;
    test::Api().recv_free_audio_v3(receiver, &got);
  }
}

TEST_F(StandinRuntimeTest, UnknownBuffersAreMisuse) {
  NdiRecvInstance* receiver = Receiver("TEST (nobody)");
  uint8_t stray[4];
  NdiAudioFrameV3 frame{};
  // A stack address that no capture handed out; the free call has to count it as misuse instead of
  // releasing it.
  frame.data = stray;
  auto before = test::Stats().misuse;
  test::Api().recv_free_audio_v3(receiver, &frame);
  EXPECT_EQ(test::Stats().misuse, before + 1);
}

TEST_F(StandinRuntimeTest, ReceiverReconnectsWhenItsSourceComesBack) {
  NdiSendInstance* sender = Sender("comeback");
  NdiRecvInstance* receiver = Receiver("TEST (comeback)");
  ASSERT_TRUE(Connected(sender, receiver));
  DestroySender(sender);
  // The old connection must be seen to end first, so that the next Connected() can be met only by
  // a new one.
  ASSERT_TRUE(test::Eventually([&] { return test::Api().recv_get_no_connections(receiver) == 0; }));
  sender = Sender("comeback");  // a new port
  ASSERT_NE(sender, nullptr);
  ASSERT_TRUE(Connected(sender, receiver));
  Block block;
  block.Fill(7);
  NdiAudioFrameV3 frame = block.Frame();
  test::Api().send_send_audio_v3(sender, &frame);
  NdiAudioFrameV3 got{};
  ASSERT_TRUE(Capture(receiver, got));
  // Frame 7, channel 0, position 0: 7 * 10000 = 70000.
  EXPECT_EQ(reinterpret_cast<const float*>(got.data)[0], 70000.0f);
  test::Api().recv_free_audio_v3(receiver, &got);
}

TEST_F(StandinRuntimeTest, NameIsTakenOnceOnThisComputer) {
  NdiSendInstance* first = Sender("Drums");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Sender("Drums"), nullptr);
  EXPECT_NE(Sender("Drums 2"), nullptr);
  // Destroying the holder is what releases the name; the same request that was refused above then
  // succeeds.
  DestroySender(first);
  EXPECT_NE(Sender("Drums"), nullptr);
}

TEST_F(StandinRuntimeTest, StaleEntryOfADeadOwnerIsReplaced) {
  std::string path = mRegistry.Path() + "/" + EntryFileName("TEST (stale)");
  // The fields are name, port and process id. The temporary stream closes at the end of this
  // statement, so the entry is fully on disk before the sender looks for it.
  std::ofstream(path) << EncodeEntry({"TEST (stale)", 9, 1});  // nobody holds its lock
  EXPECT_NE(Sender("stale"), nullptr);
}

TEST_F(StandinRuntimeTest, CreateSwitchesAndCaptureErrors) {
  test::Control().setFaults("send-create-fail,recv-create-fail");
  EXPECT_EQ(Sender("refused"), nullptr);
  EXPECT_EQ(Receiver("TEST (refused)"), nullptr);
  // Replaces the earlier switches instead of adding to them, which is why this receiver can be
  // created.
  test::Control().setFaults("capture-error");
  NdiRecvInstance* receiver = Receiver("TEST (x)");
  ASSERT_NE(receiver, nullptr);
  NdiAudioFrameV3 frame{};
  EXPECT_EQ(test::Api().recv_capture_v3(receiver, nullptr, &frame, nullptr, 50), kNdiFrameError);
}

// A plain TCP client on 127.0.0.1, for peers that misbehave.
int ConnectTo(uint16_t port) {
  // Returns a connected descriptor that the caller must close, or -1.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  // Bounds each read at 10 s, so a silent peer makes ReadAll fail instead of hanging the test.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// TCP may deliver a message in pieces, so this loops until size bytes are in. End of stream, an
// error or a timeout gives false; a size of 0 gives true without reading.
bool ReadAll(int fd, void* data, size_t size) {
  auto* at = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t n = read(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= size_t(n);
  }
  return true;
}

TEST_F(StandinRuntimeTest, SendNeverBlocksOnAReceiverThatStopsReading) {
  NdiSendInstance* sender = Sender("stuck");
  auto entry = LookupSource(mRegistry.Path(), "TEST (stuck)");
  ASSERT_TRUE(entry);
  int fd = ConnectTo(entry->port);
  ASSERT_GE(fd, 0);
  auto hello = EncodeHandshake(kHelloMagic, "stalled");
  ASSERT_EQ(write(fd, hello.data(), hello.size()), ssize_t(hello.size()));
  uint8_t header[kHandshakeHeaderSize];
  // Waiting for the reply's header shows the sender has answered the hello; from here on nothing
  // more is read.
  ASSERT_TRUE(ReadAll(fd, header, sizeof header));
  ASSERT_TRUE(test::Eventually([&] { return test::Api().send_get_no_connections(sender, 0) == 1; }));
  auto before = test::Stats().framesDropped;
  Block block;
  NdiAudioFrameV3 frame = block.Frame();
  // Each frame holds 2 * 480 floats, or 3840 bytes, so the loop offers about 11.5 MB to a peer
  // that reads none of it.
  for (int k = 0; k < 3000; ++k) test::Api().send_send_audio_v3(sender, &frame);  // 30 s of audio, never read
  EXPECT_GT(test::Stats().framesDropped, before);
  // Falling behind costs the receiver frames, not its connection.
  EXPECT_EQ(test::Api().send_get_no_connections(sender, 0), 1);
  close(fd);
}

TEST_F(StandinRuntimeTest, OnlyConnectionsThatCompletedTheHandshakeCount) {
  NdiSendInstance* sender = Sender("counted");
  auto entry = LookupSource(mRegistry.Path(), "TEST (counted)");
  ASSERT_TRUE(entry);
  int silent = ConnectTo(entry->port);  // says nothing
  int polite = ConnectTo(entry->port);
  ASSERT_GE(silent, 0);
  ASSERT_GE(polite, 0);
  auto hello = EncodeHandshake(kHelloMagic, "polite");
  ASSERT_EQ(write(polite, hello.data(), hello.size()), ssize_t(hello.size()));
  uint8_t header[kHandshakeHeaderSize];
  ASSERT_TRUE(ReadAll(polite, header, sizeof header));
  // Two TCP connections are open, but only the one that sent a hello is counted.
  EXPECT_EQ(test::Api().send_get_no_connections(sender, 1000), 1);
  close(polite);
  EXPECT_TRUE(test::Eventually([&] { return test::Api().send_get_no_connections(sender, 0) == 0; }));
  close(silent);
}

// A fake source registered under a name, answering with what the case gives.
class FakeSource {
 public:
  explicit FakeSource(const std::string& folder, const std::string& fullName) {
    uint16_t port = 0;
    // The port starts at 0 and is filled in by this call, so it must precede the claim that
    // publishes it. Listening first also means that a receiver finding the entry can connect at
    // once.
    mListener = ListenOnLoopback(port);
    mClaim = SourceClaim::Claim(folder, {fullName, port, int32_t(getpid())}, 0);
  }
  bool Registered() const { return mClaim.has_value(); }
  // Accepts one receiver within `timeoutMs`, reads its hello; -1 when none came.
  int AcceptReceiver(int timeoutMs = 10000) {
    pollfd p{mListener.Get(), POLLIN, 0};
    // Covers both a timeout (0) and a poll error (-1).
    if (poll(&p, 1, timeoutMs) != 1) return -1;
    int fd = accept4(mListener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    uint8_t header[kHandshakeHeaderSize];
    uint16_t nameBytes = 0;
    std::string name(kMaxNameBytes, '\0');
    // The order matters: parsing the header yields nameBytes, which then tells how much of the
    // name to read. The caller owns the descriptor returned on success.
    if (!ReadAll(fd, header, sizeof header) ||
        !ParseHandshakeHeader(header, sizeof header, kHelloMagic, nameBytes) || !ReadAll(fd, name.data(), nameBytes)) {
      close(fd);
      return -1;
    }
    return fd;
  }

 private:
  UniqueFd mListener;
  std::optional<SourceClaim> mClaim;
};

TEST_F(StandinRuntimeTest, MalformedPeersAreDroppedAndNeverReachTheCaller) {
  struct Case {
    const char* what;
    std::string welcomeName;
    std::vector<uint8_t> after;
  };
  // The sizes agree with each other (65 channels * 1 sample * 4 bytes = 260), so the channel count
  // is the only thing to object to.
  AudioHeader tooWide;
  tooWide.sampleRate = 48000;
  tooWide.channels = 65;
  tooWide.samples = 1;
  tooWide.fourcc = kNdiFourccFltp;
  tooWide.strideBytes = 4;
  tooWide.dataBytes = 260;
  auto header = EncodeAudioHeader(tooWide);
  std::vector<uint8_t> garbage(64, 0xAB);
  const Case cases[] = {
      {"65 channels", "TEST (fake)", std::vector<uint8_t>(header.begin(), header.end())},
      {"garbage", "TEST (fake)", garbage},
      {"another source behind the port", "TEST (other)", {}},
  };
  auto before = test::Stats();
  FakeSource fake(mRegistry.Path(), "TEST (fake)");
  ASSERT_TRUE(fake.Registered());
  NdiRecvInstance* receiver = Receiver("TEST (fake)");
  for (const Case& c : cases) {
    // One receiver serves all cases: after each hang-up it calls the same listener again, and this
    // accepts that new connection.
    int fd = fake.AcceptReceiver();
    ASSERT_GE(fd, 0) << c.what;
    auto welcome = EncodeHandshake(kWelcomeMagic, c.welcomeName);
    welcome.insert(welcome.end(), c.after.begin(), c.after.end());
    ASSERT_EQ(write(fd, welcome.data(), welcome.size()), ssize_t(welcome.size()));
    uint8_t byte;
    // 0 is an orderly close; -1 also occurs when the receiver closes with bytes still unread,
    // which resets the connection.
    EXPECT_LE(read(fd, &byte, 1), 0) << c.what << ": the receiver should hang up";
    close(fd);
  }
  int again = fake.AcceptReceiver();  // and it still comes back for the name
  EXPECT_GE(again, 0);
  close(again);
  NdiAudioFrameV3 frame{};
  EXPECT_EQ(test::Api().recv_capture_v3(receiver, nullptr, &frame, nullptr, 50), kNdiFrameNone);
  auto after = test::Stats();
  // Two, not three: the welcome from another source is well formed, so it ends the connection
  // without counting as a protocol error.
  EXPECT_EQ(after.protocolErrors - before.protocolErrors, 2);
  EXPECT_EQ(after.framesDelivered, before.framesDelivered);
}

// A source that takes the connection and then hangs up, or answers with
// garbage, is called again after a pause that doubles up to 2 s: a handful
// of calls in 6 s, not one every 100 ms.
TEST_F(StandinRuntimeTest, ASourceThatKeepsFailingIsCalledLessAndLessOften) {
  struct Case {
    const char* what;
    bool welcome;  // answers the hello (then garbage) or hangs up at once
  };
  for (const Case c : {Case{"hangs up", false}, Case{"answers with garbage", true}}) {
    // Each case has its own name, because the first case's receiver lives on until TearDown and
    // must not call the second fake.
    const std::string name = std::string("TEST (failing ") + (c.welcome ? "g" : "h") + ")";
    FakeSource fake(mRegistry.Path(), name);
    ASSERT_TRUE(fake.Registered());
    NdiRecvInstance* receiver = Receiver(name.c_str());
    ASSERT_NE(receiver, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int calls = 0;
    while (std::chrono::steady_clock::now() < end) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      // The clock may pass the end after the loop's check, and poll would wait without limit on a
      // negative timeout, hence at least 1 ms.
      const int fd = fake.AcceptReceiver(std::max(left, 1));
      if (fd < 0) continue;
      ++calls;
      if (c.welcome) {
        auto welcome = EncodeHandshake(kWelcomeMagic, name);
        welcome.insert(welcome.end(), 64, 0xAB);
        (void)!write(fd, welcome.data(), welcome.size());
      }
      close(fd);
    }
    // With those pauses, calls fall at about 0, 0.1, 0.3, 0.7, 1.5, 3.1 and 5.1 s: seven in 6 s.
    // The bounds leave room for slow machines and a little timing slack.
    EXPECT_GE(calls, 3) << c.what << ": it keeps trying";
    EXPECT_LE(calls, 8) << c.what << ": 100, 200, 400 ... 2000 ms apart";
    std::printf("a source that %s was called %d times in 6 s\n", c.what, calls);
  }
}

// Two processes claiming one name at once: exactly one wins every round.
TEST_F(StandinRuntimeTest, OneOfTwoProcessesWinsAName) {
  test::Env env = PeerEnv();
  env.emplace_back(OSMIVANE_NDI_ENV_FAULTS, "link-delay=100");
  for (int round = 0; round < 4; ++round) {
    // Both are started before either is waited for, and the winner holds the name for 2 s, so the
    // claims overlap.
    test::ChildProcess a({test::PeerPath(), "hold", "contested", "--seconds", "2"}, env);
    test::ChildProcess b({test::PeerPath(), "hold", "contested", "--seconds", "2"}, env);
    int codeA = a.Wait(10s), codeB = b.Wait(10s);
    EXPECT_EQ((codeA == 0) + (codeB == 0), 1) << "round " << round << ": " << codeA << " " << codeB;
    // The loser must exit with 1, which tells a refused name from a crash or some other failure.
    EXPECT_EQ((codeA == 1) + (codeB == 1), 1) << "round " << round;
  }
}

// A file that cannot be opened gives an empty string, which the callers' checks then reject.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Between processes, end to end: a tone published by one peer reaches a WAV
// file through another; under strace, neither binds nor connects anywhere
// but 127.0.0.1.
TEST_F(StandinRuntimeTest, PeersCarryAToneAndStayOnLoopback) {
  // A trial run on a trivial command; it fails both when strace is absent and when tracing is not
  // permitted.
  if (system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  test::ChildProcess tone({test::PeerPath(), "publish", "tone", "--tone", "1000", "--seconds", "30"}, PeerEnv());
  // The source has to be up before the receiver starts, as the receiver runs for only 1.5 s.
  ASSERT_TRUE(tone.WaitForLine("ready", 10s));
  test::TempFolder out;
  const std::string wav = out.Path() + "/tone.wav", trace = out.Path() + "/trace";
  test::Env traced = PeerEnv();
  traced.emplace_back("ASAN_OPTIONS", "detect_leaks=0");  // LeakSanitizer cannot run under ptrace
  auto [code, output] = test::RunToEnd({"/usr/bin/strace", "-f", "-e", "trace=connect,bind", "-o", trace,
                                        test::PeerPath(), "receive", "PEER (tone)", wav, "--seconds", "1.5"},
                                       traced, 30s);
  ASSERT_EQ(code, 0) << output;

  std::string calls = ReadFile(trace);
  // Without this an empty trace would pass the loop below, which has nothing to check then.
  EXPECT_NE(calls.find("connect("), std::string::npos);
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("AF_INET6"), std::string::npos) << line;
    // Lines of other address families, such as local sockets, carry no sin_addr and are passed
    // over.
    if (line.find("sin_addr") != std::string::npos) {
      EXPECT_NE(line.find("inet_addr(\"127.0.0.1\")"), std::string::npos) << line;
    }
  }

  std::string bytes = ReadFile(wav);
  // 44 header bytes plus 48000 * 2 * 4 / 2 = 192000 bytes of samples. Asking for a third of the
  // 1.5 s leaves time for connecting.
  ASSERT_GT(bytes.size(), 44u + 48000u * 2 * 4 / 2) << "at least half a second";
  uint16_t format, channels;
  uint32_t rate;
  // Offsets 20, 22 and 24 of a plain WAV header hold the format, channel count and rate; format 3
  // is IEEE float.
  std::memcpy(&format, bytes.data() + 20, 2);
  std::memcpy(&channels, bytes.data() + 22, 2);
  std::memcpy(&rate, bytes.data() + 24, 4);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000u);
  float peak = 0;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    float sample;
    std::memcpy(&sample, bytes.data() + at, 4);
    peak = std::max(peak, std::fabs(sample));
  }
  // At 48 samples a period, a sample lies within 3.75 degrees of each crest, so sampling alone
  // lowers the peak to no less than about 0.499.
  EXPECT_NEAR(peak, 0.5f, 0.01f);
}

}  // namespace
}  // namespace osmivane::ndi
