/*
 * Runs the receiver against live SRT peers on loopback and checks what it reports: status, error
 * text, peer, track list, format and dropouts. Most tests build a rig, start a peer that loops a
 * prepared transport stream from its own thread, and poll the receiver until the expected state
 * appears or a bound runs out. The listening side has to be up before the other one calls,
 * whichever of the two is the receiver. A second Start on a running receiver changes its settings
 * without a Stop, which the host and track tests rely on. Time limits are part of several checks,
 * so they cannot be widened freely.
 */
#include "transport/srt/srt_receiver.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/srt_receiver/srt_peer.h"
#include "tests/srt_receiver/test_streams.h"
#include "transport/srt/srt_sender.h"

namespace osmivane::srt {
namespace {

using osmivane::test::FreeUdpPort;
using osmivane::test::SrtTestPeer;
using osmivane::test::WaitFor;

// Holds what the receiver points to. The receiver is declared after the ring, playout and source,
// so it is destroyed before them and its pointers stay valid until then. No audio callback runs
// here: the tests set the playout's fields themselves, beginning with the host rate.
struct ReceiverRig {
  ReceiverRig() { playout.hostRate.store(48000.0); }
  std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  ReceiveSource source;
  SrtReceiver receiver{ring.get(), &playout, &source};

  bool WaitStatus(SrtReceiverStatus s, double seconds = 10) {
    // The status is sampled about every 10 ms, so a state that lasts less than that can be missed;
    // wait for states that hold.
    return WaitFor([&] { return receiver.Status() == s; }, seconds);
  }

  // `peer` listens on a free port and sends `packets` there in a loop; the
  // receiver calls it by `host`. False when the peer cannot listen.
  bool CallSendingPeer(SrtTestPeer& peer, std::vector<osmivane::test::Packet> packets, double messagesPerSecond,
                       const std::string& host = "127.0.0.1");
  // Set by CallSendingPeer; stays 0 in tests that start the receiver themselves.
  int port = 0;
};

SrtSettings Caller(int port, const std::string& host = "127.0.0.1") {
  SrtSettings s;
  s.mode = kSrtCaller;
  s.host = host;
  s.port = port;
  s.latency = 120;
  return s;
}

bool ReceiverRig::CallSendingPeer(SrtTestPeer& peer, std::vector<osmivane::test::Packet> packets,
                                  double messagesPerSecond, const std::string& host) {
  port = FreeUdpPort();
  // The peer has to listen before the receiver starts, so that the first call finds someone. On
  // failure the receiver is never started, which is why callers assert the result.
  if (!peer.Listen(port, {})) return false;
  peer.Send(std::move(packets), messagesPerSecond);
  receiver.Start(Caller(port, host), 1);
  return true;
}

// Keeps the port and latency of Caller and leaves the host empty, which is refused only when
// calling.
SrtSettings Listener(int port) {
  SrtSettings s = Caller(port, "");
  s.mode = kSrtListener;
  return s;
}

// --- Settings and failures --------------------------------------------------

TEST(SrtReceiverSettings, RefusedSettingsSayWhyAndTryNothing) {
  struct Case {
    SrtSettings settings;
    SrtReceiverStatus status;
    std::string error;
  };
  // The lengths lie just outside the allowed 10 to 79: 9 is one short, 80 one too long. The second
  // settings start as a copy of the first, so only the passphrase differs. The ports 0 and 65536
  // bracket the valid range in the same way.
  SrtSettings shortPass = Listener(FreeUdpPort());
  shortPass.passphrase = std::string(9, 'p');
  SrtSettings longPass = shortPass;
  longPass.passphrase = std::string(80, 'p');
  const Case cases[] = {
      {Caller(9000, ""), kSrtRecvNeedsHost, ""},
      {shortPass, kSrtRecvFailed, "The passphrase must be 10 to 79 characters long."},
      {longPass, kSrtRecvFailed, "The passphrase must be 10 to 79 characters long."},
      {Caller(0), kSrtRecvFailed, "The port must be 1 to 65535."},
      {Listener(65536), kSrtRecvFailed, "The port must be 1 to 65535."},
  };
  for (const Case& c : cases) {
    ReceiverRig rig;
    rig.receiver.Start(c.settings, 1);
    // Status and error are tested in one condition, because the worker may publish them at
    // different moments and a separate read could catch only one of them.
    EXPECT_TRUE(WaitFor([&] { return rig.receiver.Status() == c.status && rig.receiver.Error() == c.error; }, 2))
        << c.error << " status " << rig.receiver.Status();
    rig.receiver.Stop();
    // Stop has to bring back idle even after a refusal, so a failed state does not linger.
    EXPECT_EQ(rig.receiver.Status(), kSrtRecvIdle);
  }
}

TEST(SrtReceiverSettings, PassphrasesOf10And79BytesAreTaken) {
  // Both ends of the allowed range; reaching the waiting state shows that the length was accepted.
  for (size_t n : {10u, 79u}) {
    ReceiverRig rig;
    SrtSettings s = Listener(FreeUdpPort());
    s.passphrase = std::string(n, 'k');
    rig.receiver.Start(s, 1);
    EXPECT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2)) << n;
    EXPECT_EQ(rig.receiver.Error(), "");
  }
}

TEST(SrtReceiverSettings, TypingAHostStartsCalling) {
  ReceiverRig rig;
  rig.receiver.Start(Caller(FreeUdpPort(), ""), 1);
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvNeedsHost, 2));
  const int before = rig.receiver.StreamGeneration();
  // Started again without a Stop, as when the user edits the host of a running receiver. The new
  // port has no listener, so the receiver stays in the calling state long enough to be seen, and
  // the stream generation must have moved on.
  rig.receiver.Start(Caller(FreeUdpPort()), 1);
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvCalling, 2));
  EXPECT_GT(rig.receiver.StreamGeneration(), before);
}

TEST(SrtReceiverFailures, CallingFailuresRetryWithTheirText) {
  struct Case {
    const char* what;
    std::string host;
    bool peerListens;
    std::string peerPassphrase, ourPassphrase;
    std::string errorStart;
  };
  const Case cases[] = {
      {"unknown name", "no..such..host", false, "", "", "Cannot find no..such..host"},
      {"nobody there", "127.0.0.1", false, "", "", "No answer from 127.0.0.1:"},
      {"wrong passphrase", "127.0.0.1", true, "the right passphrase", "a wrong passphrase",
       "Refused by 127.0.0.1: "},
  };
  for (const Case& c : cases) {
    const int port = FreeUdpPort();
    SrtTestPeer peer;
    if (c.peerListens) {
      ASSERT_TRUE(peer.Listen(port, {c.peerPassphrase, ""}));
      // Send starts the thread that accepts callers. The single packet is filler: the peer picks
      // packets modulo their count, so the list must not be empty.
      peer.Send({osmivane::test::Packet(188, 0x47)}, 100);
    }
    ReceiverRig rig;
    SrtSettings s = Caller(port, c.host);
    s.passphrase = c.ourPassphrase;
    rig.receiver.Start(s, 1);
    EXPECT_TRUE(rig.WaitStatus(kSrtRecvRetrying, 8)) << c.what;
    // rfind with position 0 finds the text only at the very start, so this is a prefix test;
    // whatever follows the prefix is left open.
    EXPECT_EQ(rig.receiver.Error().rfind(c.errorStart, 0), 0u) << c.what << ": " << rig.receiver.Error();
    rig.receiver.Stop();
  }
}

TEST(SrtReceiverFailures, APortInUseCannotBeListenedOn) {
  const int port = FreeUdpPort();
  SrtTestPeer holder;
  // Listening alone holds the port; nothing is sent, so no thread is needed.
  ASSERT_TRUE(holder.Listen(port, {}));
  ReceiverRig rig;
  rig.receiver.Start(Listener(port), 1);
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvRetrying, 3));
  EXPECT_EQ(rig.receiver.Error(), "Cannot listen on port " + std::to_string(port));
}

// The receiver's thread runs at a raised priority, as the sender's does: its
// nice value is below the test's own (root may always raise it; elsewhere
// the thread keeps its priority and the test says so).
TEST(SrtReceiverThread, RunsAtARaisedPriority) {
  ReceiverRig rig;
  rig.receiver.Start(Listener(FreeUdpPort()), 1);
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2));
  int tid = 0;
  WaitFor([&] {  // the worker names itself first thing
    // On Linux every thread has a folder here named by its id, with its name in comm. A thread
    // that ends during the scan leaves the name empty and simply does not match. The scan repeats
    // because the worker may not have named itself yet.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "srt receiver") tid = std::stoi(task.path().filename().string());
    }
    return tid != 0;
  }, 2);
  ASSERT_NE(tid, 0) << "no thread named srt receiver";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // and raises its priority next
  errno = 0;
  // On Linux getpriority with 0 reads the calling thread and with a thread id reads that thread. A
  // lower nice value means a higher priority, so the worker's must be the smaller one.
  const int own = getpriority(PRIO_PROCESS, 0);
  const int worker = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (geteuid() != 0 && worker == own) GTEST_SKIP() << "this user may not raise a thread's priority";
  EXPECT_LT(worker, own);
}

// --- Receiving ---------------------------------------------------------------

TEST(SrtReceiverStream, ListsTheTracksAndPlaysTheChosenOne) {
  // Tracks are numbered from 1 in this order: AAC, PCM, MP2. MP2 is there to be listed but not
  // playable, hence the false in its expected entry.
  const osmivane::test::TestStream stream = osmivane::test::MakeStream(
      {osmivane::test::AacTrack(0x100, 997, 300), osmivane::test::PcmTrack(0x101, 2, 440), osmivane::test::Mp2Track(0x102)}, 6);
  SrtTestPeer peer;
  ReceiverRig rig;
  ASSERT_TRUE(rig.CallSendingPeer(peer, stream.packets, stream.messagesPerSecond));
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvReceiving));
  EXPECT_EQ(rig.receiver.Peer(), "127.0.0.1:" + std::to_string(rig.port));
  ASSERT_TRUE(WaitFor([&] { return rig.receiver.Tracks().size() == 3; }, 2));
  const auto tracks = rig.receiver.Tracks();
  // Only the start is compared, since a bitrate is appended to this label once it has been
  // measured.
  EXPECT_EQ(tracks[0].label.rfind("Track 1 · 48 kHz · stereo · AAC", 0), 0u) << tracks[0].label;
  EXPECT_EQ(tracks[1], (TrackListEntry{"Track 2 · 48 kHz · stereo · PCM 24-bit", true}));
  EXPECT_EQ(tracks[2], (TrackListEntry{"Track 3 · 48 kHz · stereo · MP2", false}));
  EXPECT_EQ(rig.receiver.TrackCodec(), "AAC");
  EXPECT_EQ(rig.receiver.Channels(), 2);
  EXPECT_EQ(rig.receiver.SourceRate(), 48000);
  EXPECT_GT(rig.ring->WritePos(), 0u);

  struct Choice {
    int track;
    SrtReceiverStatus status;
    const char* codec;
    int channels;
  };
  // Track 2 plays, track 3 is listed but cannot be decoded, and track 4 lies past the end of the
  // list, so it has neither codec nor channels.
  for (const Choice& c : {Choice{2, kSrtRecvReceiving, "PCM", 2}, Choice{3, kSrtRecvUnsupportedCodec, "MP2", 2},
                          Choice{4, kSrtRecvTrackMissing, "", 0}}) {
    // Read before the restart, so that the check below can demand exactly one step per track
    // change. More than one would mean that the stream was also reset for another reason.
    const int generation = rig.receiver.StreamGeneration();
    rig.receiver.Start(Caller(rig.port), c.track);
    EXPECT_TRUE(rig.WaitStatus(c.status, 3)) << c.track;
    EXPECT_TRUE(WaitFor([&] { return rig.receiver.TrackCodec() == c.codec; }, 1)) << c.track;
    EXPECT_EQ(rig.receiver.Channels(), c.channels) << c.track;
    EXPECT_EQ(rig.receiver.StreamGeneration(), generation + 1) << c.track;
    EXPECT_EQ(rig.receiver.Peer(), "127.0.0.1:" + std::to_string(rig.port)) << "the connection stays";
  }
  // Every track's bitrate, from the second measurement on (2 s apart), in
  // steps of 8 kbps; the PCM track shows its bits instead.
  EXPECT_TRUE(WaitFor([&] {
    const auto t = rig.receiver.Tracks();
    return t.size() == 3 && t[0].label.find(" kbps") != std::string::npos &&
           t[2].label.find(" kbps") != std::string::npos;
  }, 6)) << rig.receiver.Tracks()[0].label;
  const std::string aac = rig.receiver.Tracks()[0].label;
  // Skips the four characters of "AAC " and lets stoi stop at the blank before kbps: a label
  // ending in "AAC 112 kbps" gives 112. With the multiple of 8 and the two bounds, the values that
  // pass run from 64 to 192.
  const int kbps = std::stoi(aac.substr(aac.rfind("AAC ") + 4));
  EXPECT_EQ(kbps % 8, 0);
  EXPECT_GT(kbps, 60);
  EXPECT_LT(kbps, 200);
  EXPECT_EQ(rig.receiver.Tracks()[1].label, "Track 2 · 48 kHz · stereo · PCM 24-bit");
}

TEST(SrtReceiverStream, CallsANameThroughItsIpv4Address) {
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 2);
  SrtTestPeer peer;
  ReceiverRig rig;
  ASSERT_TRUE(rig.CallSendingPeer(peer, stream.packets, stream.messagesPerSecond, "localhost"));
  // Long enough for two of the receiver's 4 s retries: under a loaded
  // sanitizer run the first call once did not get through.
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvReceiving, 20))
      << "status " << rig.receiver.Status() << ", " << rig.receiver.Error() << ", peer " << rig.receiver.Peer();
  EXPECT_EQ(rig.receiver.Peer(), "localhost:" + std::to_string(rig.port));
}

// Both SRT transports call a name whose only address is ::1 and reach a
// listener there. The name comes from a hosts file of the test's own, bound
// over /etc/hosts in a private mount namespace in which this program runs
// again for the inner test (root only; skipped where that cannot be made).
constexpr const char* kIpv6NameVariable = "OSMIVANE_TEST_IPV6_NAME";

TEST(SrtIpv6Name, AListenerOnIpv6LoopbackIsReachedByName) {
  const char* name = std::getenv(kIpv6NameVariable);
  if (name == nullptr) GTEST_SKIP() << "runs inside SrtIpv6Name.BothTransportsCallANameWithOnlyAnIpv6Address";
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 2);
  const int port = FreeUdpPort();
  SrtTestPeer peer;
  // The last argument binds the peer to ::1, so the IPv4 loopback cannot answer in its place.
  ASSERT_TRUE(peer.Listen(port, {}, true));
  peer.Send(stream.packets, stream.messagesPerSecond);
  ReceiverRig rig;
  rig.receiver.Start(Caller(port, name), 1);
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvReceiving)) << rig.receiver.Error();
  EXPECT_EQ(rig.receiver.Peer(), std::string(name) + ":" + std::to_string(port));
  rig.receiver.Stop();

  // The sender calls the same name and is accepted.
  const int sendPort = FreeUdpPort();
  // Paired with the srt_cleanup at the end, since this part uses libsrt directly and not through a
  // peer object.
  srt_startup();
  const SRTSOCKET listener = srt_create_socket();
  const bool blocking = false;
  // Makes srt_accept return at once when nobody has called, so that WaitFor can poll it; a
  // blocking accept would ignore the 8 s bound.
  srt_setsockflag(listener, SRTO_RCVSYN, &blocking, sizeof blocking);
  sockaddr_in6 a6{};
  a6.sin6_family = AF_INET6;
  a6.sin6_port = htons(static_cast<uint16_t>(sendPort));
  a6.sin6_addr = in6addr_loopback;
  ASSERT_NE(srt_bind(listener, reinterpret_cast<const sockaddr*>(&a6), sizeof a6), SRT_ERROR);
  ASSERT_NE(srt_listen(listener, 1), SRT_ERROR);
  SrtSender sender;
  SrtSettings s = Caller(sendPort, name);
  sender.Start(s);
  SRTSOCKET accepted = SRT_INVALID_SOCK;
  EXPECT_TRUE(WaitFor([&] {
    sockaddr_storage from{};
    // Set again on every try, because srt_accept takes the buffer size in and writes the address
    // length back.
    int length = sizeof from;
    accepted = srt_accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
    return accepted != SRT_INVALID_SOCK;
  }, 8)) << sender.Error();
  EXPECT_TRUE(WaitFor([&] { return sender.Status() == kSrtSendSending; }, 5)) << sender.Error();
  EXPECT_EQ(sender.Peer(), std::string(name) + ":" + std::to_string(sendPort));
  sender.Stop();
  if (accepted != SRT_INVALID_SOCK) srt_close(accepted);
  srt_close(listener);
  srt_cleanup();
}

TEST(SrtIpv6Name, BothTransportsCallANameWithOnlyAnIpv6Address) {
  if (std::getenv(kIpv6NameVariable) != nullptr) GTEST_SKIP() << "the inner run";
  // The probe creates a mount namespace and does nothing in it. It runs only for root, because the
  // user check comes first.
  if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs root and mount namespaces";
  }
  char self[4096] = {};
  // readlink adds no terminator; the zeroed buffer with its last byte held back supplies one.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string folder = ::testing::TempDir() + "osmivane-ipv6-name-" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  const std::string hosts = folder + "/hosts";
  FILE* f = std::fopen(hosts.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("127.0.0.1 localhost\n::1 v6only.osmivane.test\n", f);
  std::fclose(f);
  // The mount exists only inside the new namespace, so the machine's own hosts file stays as it
  // is. exec replaces the shell, which makes the exit status that of the inner test program. The
  // redirection stands outside the quoted script, so messages from unshare and mount land in the
  // same output.
  const std::string command = std::string(kIpv6NameVariable) + "=v6only.osmivane.test unshare -m sh -c \"mount --bind '" +
                              hosts + "' /etc/hosts && exec '" + self +
                              "' --gtest_filter=SrtIpv6Name.AListenerOnIpv6LoopbackIsReachedByName\" >'" + folder +
                              "/out' 2>&1";
  const int status = std::system(command.c_str());
  std::string out;
  if (FILE* o = std::fopen((folder + "/out").c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, o)) out += line;
    std::fclose(o);
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  // Looked at before the exit status: a failed mount stops the command at && with a nonzero
  // status, and that should skip the test, not fail it.
  if (out.find("mount:") != std::string::npos) GTEST_SKIP() << "cannot bind a hosts file here: " << out;
  EXPECT_EQ(status, 0) << out;
  // The status alone is not enough, as a run whose test was skipped also exits with 0. GoogleTest
  // then reports 0 passed tests, which this text does not match.
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(SrtReceiverStream, EightChannelPcmIsDescribedByItsBits) {
  // The size worked out below comes from 480 frames of four channel pairs at 7 bytes a pair, 13440
  // bytes, plus the 4-byte header.
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 8, 440)}, 2);
  SrtTestPeer peer;
  ReceiverRig rig;
  ASSERT_TRUE(rig.CallSendingPeer(peer, stream.packets, stream.messagesPerSecond));
  // 8 channels of 24 bits at 48 kHz: 13444 bytes per 10 ms, 10755 kbps, shown
  // only with its bits.
  ASSERT_TRUE(WaitFor([&] { return rig.receiver.TrackFormat() == "48 kHz · 8 channels · PCM 24-bit"; }));
  EXPECT_EQ(rig.receiver.Channels(), 8);
}

TEST(SrtReceiverListener, AcceptsWithStreamIdAndPassphraseAndTheNextSenderAfterALoss) {
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 3);
  const int port = FreeUdpPort();
  ReceiverRig rig;
  SrtSettings s = Listener(port);
  s.passphrase = "a long enough passphrase";
  s.streamId = "live/one";
  rig.receiver.Start(s, 1);
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2));

  {
    // The passphrase is the right one, so the refusal can only come from the stream id.
    SrtTestPeer wrongId;
    EXPECT_FALSE(wrongId.Call(port, {s.passphrase, "live/two"}));
  }
  {
    SrtTestPeer first;
    ASSERT_TRUE(first.Call(port, {s.passphrase, s.streamId}));
    first.Send(stream.packets, stream.messagesPerSecond);
    ASSERT_TRUE(rig.WaitStatus(kSrtRecvReceiving));
    // A caller's own port is picked by the system, so only the address is compared.
    EXPECT_EQ(rig.receiver.Peer().rfind("127.0.0.1:", 0), 0u);
  }
  // The block's end destroyed the first peer and closed its connection. That is reported as a lost
  // sender with no error text, and the receiver must go on listening without a new Start.
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvSenderLost));
  EXPECT_EQ(rig.receiver.Error(), "");
  SrtTestPeer second;
  ASSERT_TRUE(second.Call(port, {s.passphrase, s.streamId}));
  second.Send(stream.packets, stream.messagesPerSecond);
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvReceiving));
}

// A caller that gets in and then plays nothing (it sends nothing at all, its
// keepalives holding the connection, or it sends bytes that are no stream)
// is let go a few seconds past the latency, and the good sender that has
// been calling meanwhile plays within 5 s of its first call.
TEST(SrtReceiverListener, ACallerThatPlaysNothingIsLetGoForTheNext) {
  const osmivane::test::TestStream good = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 3);
  std::vector<osmivane::test::Packet> garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 700; ++i) {
    osmivane::test::Packet p(188);
    // A generator with a fixed seed, so that every run sends the same bytes. The top byte is used
    // because the low bits of such a generator repeat quickly.
    for (auto& b : p) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    p[0] = 0x47;  // every slice looks like a packet; nothing in them plays
    garbage.push_back(std::move(p));
  }
  struct Rogue {
    const char* what;
    std::vector<osmivane::test::Packet> sends;  // empty: sends nothing
  };
  const Rogue rogues[] = {{"silent", {}}, {"garbage", garbage}};
  for (const Rogue& r : rogues) {
    const int port = FreeUdpPort();
    ReceiverRig rig;
    rig.receiver.Start(Listener(port), 1);
    ASSERT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2)) << r.what;
    SrtTestPeer rogue;
    ASSERT_TRUE(rogue.Call(port, {})) << r.what;
    // 700 packets at seven per message are 100 messages, so at this rate the garbage repeats once
    // a second.
    if (!r.sends.empty()) rogue.Send(r.sends, 100);
    ASSERT_TRUE(rig.WaitStatus(kSrtRecvConnected, 2)) << r.what;

    // Taken before the first attempt, so the measured time includes the refusals while the rogue
    // still holds the place. The rogue object lives to the end of the loop body: the receiver has
    // to end that connection itself.
    const auto firstCall = std::chrono::steady_clock::now();
    SrtTestPeer sender;
    // The 8 s only keep the test from hanging; the requirement is the 5 s checked below.
    ASSERT_TRUE(WaitFor([&] { return sender.Call(port, {}); }, 8)) << r.what << ": never let in";
    sender.Send(good.packets, good.messagesPerSecond);
    ASSERT_TRUE(rig.WaitStatus(kSrtRecvReceiving)) << r.what;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCall).count();
    EXPECT_LT(seconds, 5.0) << r.what;
    std::printf("%s caller let go: the next sender played %.2f s after its first call\n", r.what, seconds);
  }
}

// Hostile streams from a sender that called in: each gives its plain text,
// and the good sender that calls after it plays within 2 s of its call.
// - a PMT that calls an AAC payload 302M: an unplayable track that says so;
// - random PTS on every PES: it plays, with one dropout for the whole run.
TEST(SrtReceiverListener, HostileStreamsSayWhatTheyAreAndTheNextSenderPlays) {
  osmivane::test::TestTrack announcedPcm = osmivane::test::AacTrack(0x100, 997, 300);
  // Stream type 0x06 is private data; the registration descriptor, tag 5 with 4 bytes, carries the
  // identifier BSSD that marks SMPTE 302M. The payload remains AAC.
  announcedPcm.entry = {0x06, 0x100, {0x05, 0x04, 'B', 'S', 'S', 'D'}};
  const osmivane::test::TestStream mismatched = osmivane::test::MakeStream({announcedPcm}, 3);
  osmivane::test::TestStream randomPts = osmivane::test::MakeStream({osmivane::test::AacTrack(0x100, 997, 300)}, 3);
  uint64_t seed = 99;
  for (osmivane::test::Packet& p : randomPts.packets) {
    const osmivane::test::TsHeader h = osmivane::test::ReadHeader(p);
    uint8_t* pes = p.data() + h.payloadOffset;
    // Leaves alone packets of other PIDs, those that do not begin a PES, and those whose PES
    // header has no PTS flag. The bytes behind the pointer are read only after the first two tests
    // have passed.
    if (h.pid != 0x100 || !h.unitStart || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80)) continue;
    // The shift by 31 leaves the top 33 of 64 bits, the width of a PTS.
    const uint64_t pts = (seed = seed * 6364136223846793005u + 1442695040888963407u) >> 31;
    // The 33 bits are spread over five bytes as 3, 15 and 15 bits, with a marker bit of 1 closing
    // each group. A PTS of 90000, for example, would become 21 00 05 BF 21 in hex.
    pes[9] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
    pes[10] = static_cast<uint8_t>(pts >> 22);
    pes[11] = static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1);
    pes[12] = static_cast<uint8_t>(pts >> 7);
    pes[13] = static_cast<uint8_t>(((pts << 1) & 0xFE) | 1);
  }
  const osmivane::test::TestStream good = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 3);

  struct Hostile {
    const char* what;
    // A reference, so the streams built above have to outlive the table.
    const osmivane::test::TestStream& stream;
    SrtReceiverStatus status;
    std::string codec;
  };
  const Hostile hostiles[] = {
      {"AAC announced as PCM", mismatched, kSrtRecvUnsupportedCodec, "not the PCM its stream announces"},
      {"random PTS", randomPts, kSrtRecvReceiving, "AAC"},
  };
  for (const Hostile& h : hostiles) {
    const int port = FreeUdpPort();
    ReceiverRig rig;
    rig.receiver.Start(Listener(port), 1);
    ASSERT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2)) << h.what;
    {
      SrtTestPeer hostile;
      ASSERT_TRUE(hostile.Call(port, {})) << h.what;
      hostile.Send(h.stream.packets, h.stream.messagesPerSecond);
      EXPECT_TRUE(rig.WaitStatus(h.status, 2)) << h.what << ": status " << rig.receiver.Status();
      EXPECT_TRUE(WaitFor([&] { return rig.receiver.TrackCodec() == h.codec; }, 1)) << h.what;
      if (h.status == kSrtRecvReceiving) {
        // Lets the random timestamps run on before counting, so that a dropout per PES would show
        // up as far more than one.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(rig.playout.dropouts.load(), 1) << h.what << ": one gap for the whole run";
      }
    }
    const auto call = std::chrono::steady_clock::now();
    SrtTestPeer sender;
    // Retried, since the receiver may not yet have noticed that the hostile caller is gone.
    ASSERT_TRUE(WaitFor([&] { return sender.Call(port, {}); }, 5)) << h.what;
    sender.Send(good.packets, good.messagesPerSecond);
    // The codec is checked along with the status: after the random PTS row the receiver was
    // already receiving, and only PCM proves that the new sender is the one playing.
    ASSERT_TRUE(WaitFor([&] { return rig.receiver.Status() == kSrtRecvReceiving && rig.receiver.TrackCodec() == "PCM"; }, 5))
        << h.what;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - call).count();
    EXPECT_LT(seconds, 2.0) << h.what;
    std::printf("after %s, the next sender played %.2f s after its call\n", h.what, seconds);
  }
}

// srt-live-transmit relaying a file pauses half a second between bursts
// while the playout plays on from its buffer: the status stays receiving as
// long as the playout plays what this sender sent, then falls back.
TEST(SrtReceiverStream, APauseBetweenBurstsWhileThePlayoutPlaysIsStillReceiving) {
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 2);
  SrtTestPeer peer;
  ReceiverRig rig;
  ASSERT_TRUE(rig.CallSendingPeer(peer, stream.packets, stream.messagesPerSecond));
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvReceiving));
  // Stands in for the playout, which does not run here, saying that it still plays from its
  // buffer.
  rig.playout.receiving.store(true);
  peer.Pause();
  // Passes when the wait runs out: for 1.5 s, three times the half-second pause, the status must
  // not change.
  EXPECT_FALSE(WaitFor([&] { return rig.receiver.Status() != kSrtRecvReceiving; }, 1.5));
  rig.playout.receiving.store(false);
  // The paused peer keeps its connection, so the status falls back to connected and not to sender
  // lost.
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvConnected, 2));
}

TEST(SrtReceiverStream, NoAudioForHalfASecondIsConnectedOnly) {
  // Tables but no audio packets.
  const osmivane::test::TestStream stream = osmivane::test::MakeStream({osmivane::test::PcmTrack(0x100, 2, 440)}, 1);
  std::vector<osmivane::test::Packet> tablesOnly;
  for (const auto& p : stream.packets) {
    // Dropping the audio PID leaves the tables, enough to list the track but not to play it. If
    // fewer than seven packets remain, the peer wraps around to fill a message.
    if (osmivane::test::ReadHeader(p).pid != 0x100) tablesOnly.push_back(p);
  }
  SrtTestPeer peer;
  ReceiverRig rig;
  ASSERT_TRUE(rig.CallSendingPeer(peer, tablesOnly, 20));
  ASSERT_TRUE(WaitFor([&] { return rig.receiver.Tracks().size() == 1; }));
  EXPECT_EQ(rig.receiver.Status(), kSrtRecvConnected);
}


// srt-live-transmit relaying ffmpeg's stream from a pipe, in 1316-byte
// messages (without -chunk it sends 1456-byte ones, which split packets).
TEST(SrtReceiverPeers, PlaysWhatSrtLiveTransmitRelaysFromAPipe) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1 && command -v srt-live-transmit >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ffmpeg or srt-live-transmit is not installed";
  }
  const int port = FreeUdpPort();
  ReceiverRig rig;
  rig.receiver.Start(Listener(port), 1);
  ASSERT_TRUE(rig.WaitStatus(kSrtRecvWaiting, 2));
  // 1316 bytes are seven whole packets of 188. The receiver is already waiting at this point, so
  // the relay's call finds a listener.
  const std::string command =
      "timeout 6 sh -c 'ffmpeg -nostdin -loglevel error -re -f lavfi -i sine=f=997:r=48000:d=3 -ac 2 -c:a s302m "
      "-strict -2 -sample_fmt s32 -bits_per_raw_sample 24 -f mpegts - | srt-live-transmit -q -chunk 1316 "
      "file://con \"srt://127.0.0.1:" + std::to_string(port) + "?mode=caller&latency=120\"' >/dev/null 2>&1 &";
  // The trailing ampersand puts the pipeline in the background, so a 0 here says only that the
  // shell started it. Whether audio arrives is shown by the waits that follow, while ffmpeg sends
  // its 3 s in real time.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(rig.WaitStatus(kSrtRecvReceiving));
  EXPECT_TRUE(WaitFor([&] { return rig.receiver.TrackFormat() == "48 kHz · stereo · PCM 24-bit"; }, 3))
      << rig.receiver.TrackFormat();
  EXPECT_EQ(rig.receiver.SourceRate(), 48000);
  EXPECT_EQ(rig.playout.dropouts.load(), 0);
}

}  // namespace
}  // namespace osmivane::srt
