// NDI receiving end to end: the real module in the headless host
// (build/bin/osmivane-host) in Receive mode from NDI, playing a source that
// osmivane-ndi-peer publishes from another process on "another computer".
// The host's status lines tell what the receiver and the playout report.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/ndi/receive_host_rig.h"
#include "tests/support/spectrum.h"
#include "tools/host/wav_reader.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::HostRun;
using test::LastStatus;
using test::NdiReceiveHostTest;

// The recorded output holds a 1 kHz sine at -6 dBFS on both channels in its
// last second, long after the buffer filled, with nothing else above the
// noise; it starts in the silence the playout buffers in.
void ExpectOneKilohertzTone(const std::string& path, int hostRate) {
  const auto wav = host::ReadWavFile(path);
  ASSERT_TRUE(wav.audio) << wav.error;
  ASSERT_EQ(wav.audio->sampleRate, hostRate);
  const size_t frames = wav.audio->Frames();
  ASSERT_GT(frames, size_t(2 * hostRate));
  for (int ch = 0; ch < 2; ++ch) {
    const auto tone = osmivane::test::MeasureTone(wav.audio->samples, 2, ch, frames - hostRate, size_t(hostRate), hostRate, 1000);
    EXPECT_NEAR(tone.peakHz, 1000, 1.5) << ch;
    EXPECT_NEAR(tone.toneDb, -6.02, 0.1) << ch;
    EXPECT_GT(tone.outsideDb, 70) << ch;
  }
  EXPECT_EQ(wav.audio->samples[0], 0.0f);
}

// The peer's rate is converted to the host's and the tone's frequency kept:
// after the buffer has filled, the output is the peer's 1 kHz sine at -6 dBFS
// with nothing else above the noise.
struct RateCase {
  int peerRate;
  int hostRate;
};

class NdiReceiveRates : public NdiReceiveHostTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(NdiReceiveRates, PlaysThePeersToneAtTheHostRate) {
  const RateCase c = GetParam();
#if defined(__SANITIZE_THREAD__)
  // The filter for 768 kHz is sixteen times as long as at 48 kHz; a debug
  // build under ThreadSanitizer cannot run it in real time, and drops out.
  if (c.peerRate > 384000) GTEST_SKIP() << "too slow to run in real time under ThreadSanitizer";
#endif
  auto peer = Publish({"--tone", "1000", "--rate", std::to_string(c.peerRate)});
  auto host = StartHost({.rate = double(c.hostRate), .seconds = 3, .output = true});
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive"), "receiving") << out;
  EXPECT_EQ(LastStatus(out, "ndi source"), std::to_string(c.peerRate) + " Hz, 2 channels");
  EXPECT_EQ(LastStatus(out, "receive dropouts"), "0");

  ExpectOneKilohertzTone(OutputPath(), c.hostRate);
}

INSTANTIATE_TEST_SUITE_P(Rates, NdiReceiveRates, ::testing::Values(RateCase{44100, 48000}, RateCase{96000, 44100},
                                                             // the ends of what NDI carries here
                                                             RateCase{4000, 48000}, RateCase{768000, 48000}),
                         [](const auto& info) {
                           return std::to_string(info.param.peerRate) + "to" + std::to_string(info.param.hostRate);
                         });

// One host sends its track over NDI with the module in Send mode, another
// plays it with the module in Receive mode.
TEST_F(NdiReceiveHostTest, PlaysTheTrackAnotherHostSends) {
  ChildProcess sender({OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime", "--rate", "44100",
                       "--track-name", "Tone", "--set", "Mode=Send", "--set", "NDI=on", "--tone", "1000",
                       "--tone-level", "-6", "--seconds", "30", "--status-every", "0.1"},
                      EnvFor("SENDER"));
  for (;;) {
    const auto line = sender.ReadLine(10s);
    ASSERT_TRUE(line) << sender.Output();
    if (line->find("ndi sender: sending") != std::string::npos) break;
  }
  auto host = StartHost({.seconds = 3, .source = "SENDER (Tone)", .output = true});
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi source"), "44100 Hz, 2 channels") << out;
  EXPECT_EQ(LastStatus(out, "receive dropouts"), "0");
  ExpectOneKilohertzTone(OutputPath(), 48000);
}

TEST_F(NdiReceiveHostTest, SourceNotOnTheNetworkIsConnectingThenMissing) {
  auto host = StartHost({.seconds = 4, .source = "PEER (absent)"});
  const double connecting = WaitForStatus(*host, "connecting");
  ASSERT_GE(connecting, 0) << host->Output();
  const double missing = WaitForStatus(*host, "source missing");
  ASSERT_GT(missing, connecting) << host->Output();
  Finish(*host);
}

// The peer lists its source but never completes the handshake.
TEST_F(NdiReceiveHostTest, SourceThatNeverAnswersStaysConnecting) {
  auto peer = Publish({"--no-handshake"});
  auto host = StartHost({.seconds = 3.5});
  ASSERT_GE(WaitForStatus(*host, "connecting"), 0) << host->Output();
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive"), "connecting");
  EXPECT_EQ(out.find("ndi receive: connected"), std::string::npos);
  EXPECT_EQ(out.find("ndi receive: source missing"), std::string::npos);
}

TEST_F(NdiReceiveHostTest, SourceWithoutAudioIsConnected) {
  auto peer = Publish({"--no-audio"});
  auto host = StartHost({.seconds = 2});
  ASSERT_GE(WaitForStatus(*host, "connected"), 0) << host->Output();
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive"), "connected");
  EXPECT_EQ(LastStatus(out, "receive playing"), "no");
}

// Silence is audio: the source is received and played, and the track is silent.
TEST_F(NdiReceiveHostTest, SourceSendingSilenceIsReceivedAndPlaysSilence) {
  auto peer = Publish({"--silence"});
  auto host = StartHost({.seconds = 2, .output = true});
  ASSERT_GE(WaitForStatus(*host, "receiving"), 0) << host->Output();
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive"), "receiving");
  EXPECT_EQ(LastStatus(out, "receive playing"), "yes");
  const auto wav = host::ReadWavFile(OutputPath());
  ASSERT_TRUE(wav.audio) << wav.error;
  for (float s : wav.audio->samples) ASSERT_EQ(s, 0.0f);
}

// A peer that stops (SIGSTOP: its name and socket stay, no data comes) is
// lost after 0.5 s and received again once it goes on.
TEST_F(NdiReceiveHostTest, PausedSourceIsLostAndComesBack) {
  auto peer = Publish({"--tone", "1000"});
  auto host = StartHost({.seconds = 6});
  const double receiving = WaitForStatus(*host, "receiving");
  ASSERT_GE(receiving, 0) << host->Output();
  peer->Signal(SIGSTOP);
  const double lost = WaitForStatus(*host, "feed lost");
  peer->Signal(SIGCONT);
  ASSERT_GT(lost, receiving) << host->Output();
  const double back = WaitForStatus(*host, "receiving");
  ASSERT_GT(back, lost) << host->Output();
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive"), "receiving");
}

TEST_F(NdiReceiveHostTest, RuntimeThatCannotStartIsUnavailableWithItsReason) {
  auto host = StartHost({.seconds = 1, .env = {{OSMIVANE_NDI_ENV_FAULTS, "no-table"}}});
  ASSERT_GE(WaitForStatus(*host, "unavailable"), 0) << host->Output();
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "ndi receive error"), "The NDI runtime inside Osmivane did not start. Reinstall Osmivane.");
}

// A sender whose clock runs 300 ppm fast or slow against the host's: the
// playout follows it without a dropout. The measured drift takes minutes to
// settle at the offset; the soak test (make soak) waits for that.
class NdiReceiveDrift : public NdiReceiveHostTest, public ::testing::WithParamInterface<double> {};

TEST_P(NdiReceiveDrift, FollowsTheSendersClockWithoutDropouts) {
  const double ppm = GetParam();
  auto peer = Publish({"--tone", "1000", "--drift-ppm", std::to_string(ppm)});
  auto host = StartHost({.seconds = 15});
  const std::string out = Finish(*host);
  EXPECT_EQ(LastStatus(out, "receive dropouts"), "0") << out;
  EXPECT_EQ(LastStatus(out, "receive playing"), "yes");
  EXPECT_LT(std::abs(std::atof(LastStatus(out, "receive drift").c_str())), std::abs(ppm) * 1.2);
}

INSTANTIATE_TEST_SUITE_P(Offsets, NdiReceiveDrift, ::testing::Values(300.0, -300.0),
                         [](const auto& info) { return std::string(info.param > 0 ? "Fast" : "Slow") + "300ppm"; });

}  // namespace
}  // namespace osmivane::ndi
