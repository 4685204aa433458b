// End to end: the real module in the headless host, in Send mode with SRT on,
// streams the track; real peers in other processes receive it on 127.0.0.1.
// ffmpeg listens for our caller (AAC stereo, 302M with 8 channels), calls
// our listener with a passphrase and a stream id (SMPTE 302M, compared bit
// for bit with what the host fed the plug-in), srt-live-transmit relays the
// stream as it was sent, and our own receiver in a second host plays it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ndi/child_process.h"
#include "tests/srt_sender/srt_peer.h"
#include "tests/support/spectrum.h"
#include "tools/host/wav_reader.h"

namespace osmivane::srt {
namespace {

using namespace std::chrono_literals;
using ndi::test::ChildProcess;
using ndi::test::Env;
using ndi::test::TempFolder;
using osmivane::srt::test::FreeUdpPort;

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";
constexpr const char* kRelay = "/usr/bin/srt-live-transmit";

class SrtPeerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFfmpeg) || !std::filesystem::exists(kRelay)) {
      GTEST_SKIP() << "ffmpeg and srt-tools are not installed";
    }
  }
  Env HostEnv() const {
    // Keep the plug-in's update check on this machine.
    return {{"QUORVELLAN_LICENCE_DIR", mFolder.Path() + "/licences"},
            {"QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json"}};
  }
  // osmivane-host run BUNDLE, realtime, Send mode with SRT on and NDI off, a
  // -6 dBFS 997 Hz tone on the track.
  static std::vector<std::string> Host(double seconds, std::vector<std::string> more) {
    std::vector<std::string> argv = {OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime",
                                     "--set", "Mode=Send", "--set", "NDI=off", "--set", "SRT=on",
                                     "--set", "SRT buffer=100", "--tone", "997", "--tone-level", "-6",
                                     "--seconds", std::to_string(seconds), "--status-every", "0.25"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }
  // Reads the host's output until a status line holds `part`; that line, or "".
  static std::string WaitForStatus(ChildProcess& host, const std::string& part) {
    for (;;) {
      std::optional<std::string> line = host.ReadLine(10s);
      if (!line) return "";
      if (line->rfind("status ", 0) == 0 && line->find(part) != std::string::npos) return *line;
    }
  }
  static ChildProcess Ffmpeg(const std::string& url, const std::string& wav, std::vector<std::string> codec = {}) {
    std::vector<std::string> argv = {kFfmpeg, "-hide_banner", "-nostdin", "-v", "error", "-y", "-i", url, "-t", "3"};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(wav);
    return ChildProcess(argv, {});
  }
  std::string Path(const std::string& name) const { return mFolder.Path() + "/" + name; }

  TempFolder mFolder;
};

host::WavAudio ReadWav(const std::string& path) {
  host::WavReadResult read = host::ReadWavFile(path);
  EXPECT_TRUE(read.audio) << path << ": " << read.error;
  return read.audio ? *read.audio : host::WavAudio{};
}

// The decoded tone as it was played: 997 Hz at -6 dBFS with little else,
// over one second past the start (the prefill's silence and the codec's
// priming lie before it).
void ExpectTone(const host::WavAudio& audio, int channels) {
  ASSERT_EQ(audio.sampleRate, 48000);
  ASSERT_EQ(audio.channels, channels);
  ASSERT_GE(audio.Frames(), 96000u);
  for (int c = 0; c < channels; ++c) {
    const auto tone = osmivane::test::MeasureTone(audio.samples, channels, c, 48000, 48000, 48000, 997);
    EXPECT_NEAR(tone.peakHz, 997, 1.0) << "channel " << c;
    EXPECT_NEAR(tone.toneDb, -6.0, 1.0) << "channel " << c;
    EXPECT_GT(tone.outsideDb, 50.0) << "channel " << c << ": no gaps, clicks or repeats";
  }
}

TEST_F(SrtPeerHostTest, FfmpegListeningRecordsOurStreamAsTheTone) {
  struct Case {
    const char* codec;
    int trackChannels, streamChannels;
  };
  // An 8-channel track: the sender knows the count from its first pass, so
  // ffmpeg (which takes one peer and ends) gets the 8-channel stream.
  for (const Case c : {Case{"AAC", 2, 2}, Case{"PCM", 8, 8}}) {
    SCOPED_TRACE(std::string(c.codec) + ", " + std::to_string(c.trackChannels) + " channels");
    const int port = FreeUdpPort();
    const std::string url = "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener&listen_timeout=20000000";
    ChildProcess ffmpeg = Ffmpeg(url, Path("recorded.wav"));
    std::this_thread::sleep_for(300ms);  // ffmpeg binds before we call
    ChildProcess host(Host(7, {"--channels", std::to_string(c.trackChannels), "--set",
                               std::string("SRT codec=") + c.codec, "--set", "SRT port=" + std::to_string(port),
                               "--text", "send-srt-host=127.0.0.1"}),
                      HostEnv());
    const std::string sending = WaitForStatus(host, "srt sender: sending");
    EXPECT_NE(sending.find("peer \"127.0.0.1:" + std::to_string(port) + "\""), std::string::npos) << host.Output();
    ASSERT_EQ(ffmpeg.Wait(30s), 0);
    ExpectTone(ReadWav(Path("recorded.wav")), c.streamChannels);
    EXPECT_EQ(host.Wait(30s), 0);
  }
}

// 24-bit value of a float sample as SMPTE 302M packs it.
int32_t Packed(float v) {
  const double x = std::clamp(static_cast<double>(v), -1.0, 1.0 - 1.0 / 8388608) * 8388608.0;
  return static_cast<int32_t>(std::lround(x));
}

TEST_F(SrtPeerHostTest, FfmpegCallingWithPassphraseAndStreamIdRecordsOur302mBitExactly) {
  const int port = FreeUdpPort();
  const std::string passphrase = "correct horse battery";
  ChildProcess host(Host(9, {"--channels", "8", "--set", "SRT mode=Listener", "--set", "SRT codec=PCM",
                             "--set", "SRT port=" + std::to_string(port), "--text", "send-srt-streamid=live/a",
                             "--text", "send-srt-passphrase=" + passphrase, "--save-input", Path("in.wav")}),
                    HostEnv());
  ASSERT_NE(WaitForStatus(host, "srt sender: waiting"), "") << host.Output();
  const std::string base = "srt://127.0.0.1:" + std::to_string(port) + "?mode=caller&timeout=5000000";
  // Refused before the right call: a wrong passphrase, a wrong stream id.
  for (const std::string& wrong : {base + "&passphrase=wrong horse battery&streamid=live/a",
                                   base + "&passphrase=" + passphrase + "&streamid=live/b"}) {
    ChildProcess refused = Ffmpeg(wrong, Path("refused.wav"));
    EXPECT_NE(refused.Wait(20s), 0) << wrong;
  }
  ChildProcess ffmpeg = Ffmpeg(base + "&passphrase=" + passphrase + "&streamid=live/a", Path("pcm.wav"),
                               {"-c:a", "pcm_s24le"});
  const std::string sending = WaitForStatus(host, "srt sender: sending");
  EXPECT_NE(sending.find("peer \"127.0.0.1:"), std::string::npos) << host.Output();
  ASSERT_EQ(ffmpeg.Wait(30s), 0);
  EXPECT_NE(WaitForStatus(host, "srt sender: waiting"), "") << "the receiver went: waiting again";
  ASSERT_EQ(host.Wait(30s), 0);

  const host::WavAudio got = ReadWav(Path("pcm.wav"));
  const host::WavAudio fed = ReadWav(Path("in.wav"));
  ASSERT_EQ(got.channels, 8);
  ASSERT_EQ(fed.channels, 8);
  ASSERT_GE(got.Frames(), 48000u * 2);
  // The recording starts with the prefill's silence; the first sound is the
  // tone from some frame of what the host fed on. Find that offset, then
  // every later frame must be the fed one exactly.
  size_t first = 0;
  while (first < got.Frames() && got.samples[first * 8] == 0.0f) ++first;
  ASSERT_LT(first + 48000, got.Frames());
  auto matches = [&](size_t offset, size_t frames) {
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < 8; ++c)
        if (std::lround(got.samples[(first + i) * 8 + c] * 8388608.0) != Packed(fed.samples[(offset + i) * 8 + c]))
          return false;
    return true;
  };
  size_t offset = 0;
  while (offset + 480 < fed.Frames() && !matches(offset, 480)) ++offset;
  ASSERT_LT(offset + 480, fed.Frames()) << "the tone the host fed is in the recording";
  const size_t frames = std::min(got.Frames() - first, fed.Frames() - offset);
  EXPECT_GT(frames, 48000u);
  EXPECT_TRUE(matches(offset, frames)) << "bit-exact from frame " << first << " on";
}

TEST_F(SrtPeerHostTest, SrtLiveTransmitRelaysOurStreamAsSent) {
  const int port = FreeUdpPort();
  // The relay writes what it receives to its standard output, here a file:
  // our stream's messages exactly as they left.
  ChildProcess relay({"/bin/sh", "-c",
                      std::string("exec /usr/bin/timeout 8 ") + kRelay + " -q 'srt://:" + std::to_string(port) +
                          "?mode=listener' file://con > '" + Path("relayed.ts") + "'"},
                     {});
  std::this_thread::sleep_for(300ms);
  // Seven seconds: a fresh sender watches half a second before its audio goes out.
  ChildProcess host(Host(7, {"--set", "SRT port=" + std::to_string(port), "--text", "send-srt-host=127.0.0.1"}),
                    HostEnv());
  ASSERT_NE(WaitForStatus(host, "srt sender: sending"), "") << host.Output();
  EXPECT_EQ(host.Wait(30s), 0);
  relay.Wait(15s);
  std::ifstream file(Path("relayed.ts"), std::ios::binary);
  const std::string ts((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(ts.size(), 188u * 1000);
  EXPECT_EQ(ts.size() % 188, 0u) << "messages of whole packets";
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) ASSERT_EQ(ts[at], 0x47) << "packet " << at / 188;
  auto [code, out] = ndi::test::RunToEnd(
      // The relay's last message may end inside an access unit: "fatal" keeps that one complaint out.
      {kFfmpeg, "-hide_banner", "-nostdin", "-v", "fatal", "-y", "-i", Path("relayed.ts"), Path("relayed.wav")}, {},
      30s);
  ASSERT_EQ(code, 0) << out;
  ExpectTone(ReadWav(Path("relayed.wav")), 2);
}

TEST_F(SrtPeerHostTest, OurReceiverInAnotherHostPlaysOurStream) {
  const int port = FreeUdpPort();
  // The receiving host listens; its output is what it played.
  ChildProcess receiver({OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime", "--seconds", "7",
                         "--set", "Mode=Receive", "--set", "Receive from=SRT", "--set", "Receive SRT mode=Listener",
                         "--set", "Receive SRT port=" + std::to_string(port), "--output", Path("played.wav")},
                        HostEnv());
  std::this_thread::sleep_for(1s);  // listening
  ChildProcess sender(Host(6, {"--set", "SRT port=" + std::to_string(port), "--text", "send-srt-host=127.0.0.1"}),
                      HostEnv());
  ASSERT_NE(WaitForStatus(sender, "srt sender: sending"), "") << sender.Output();
  EXPECT_EQ(sender.Wait(30s), 0);
  ASSERT_EQ(receiver.Wait(30s), 0);
  const host::WavAudio played = ReadWav(Path("played.wav"));
  ASSERT_EQ(played.channels, 2);
  ASSERT_GE(played.Frames(), 48000u * 6);
  // The tone plays from about the second second of the receiver's run on.
  for (int c = 0; c < 2; ++c) {
    const auto tone = osmivane::test::MeasureTone(played.samples, 2, c, 48000 * 4, 48000, 48000, 997);
    EXPECT_NEAR(tone.peakHz, 997, 1.0) << "channel " << c;
    EXPECT_NEAR(tone.toneDb, -6.0, 1.0) << "channel " << c;
    EXPECT_GT(tone.outsideDb, 40.0) << "channel " << c;
  }
}

}  // namespace
}  // namespace osmivane::srt
