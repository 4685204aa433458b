// ffmpeg as the real sender on 127.0.0.1 and the real module in the headless
// host as the receiver: the host records what it plays, and the recording is
// checked against the tones ffmpeg sent, channel by channel. The received
// audio always passes the adaptive resampler (it follows the drift trim), so
// PCM comes out band-limited, not bit for bit: its spectral SNR is measured
// (about 135 dB at 24 bits); the decoding itself is compared with ffmpeg's
// bit for bit in ffmpeg_decode_test.cpp.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/srt_receiver/srt_peer.h"
#include "tests/support/host_program.h"
#include "tests/support/spectrum.h"
#include "tools/host/wav_reader.h"

namespace osmivane::srt {
namespace {

constexpr int kRate = 48000;

// The first frame at which channel 0 carries sound: the stream's start, which
// depends on how fast the two processes came up.
size_t Onset(const host::WavAudio& a) {
  for (size_t i = 0; i < a.Frames(); ++i) {
    if (std::abs(a.samples[i * a.channels]) > 0.02f) return i;
  }
  return a.Frames();
}

// One steady second, 1.5 s after the sound began, once the drift control
// has settled the buffer.
size_t SteadyStart(const host::WavAudio& a) {
  const size_t start = Onset(a) + kRate * 3 / 2;
  EXPECT_LE(start + kRate, a.Frames()) << "the stream began too late to be measured";
  return std::min(start, a.Frames() > kRate ? a.Frames() - kRate : 0);
}

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

double ToneHz(int channel) { return 440.0 + 170.0 * channel; }

// An aevalsrc source with one tone per channel at half scale.
std::string ToneSource(int channels, double seconds) {
  std::string exprs;
  for (int c = 0; c < channels; ++c) {
    if (c) exprs += "|";
    exprs += "0.5*sin(2*PI*" + std::to_string(static_cast<int>(ToneHz(c))) + "*t)";
  }
  return "-f lavfi -i 'aevalsrc=" + exprs + ":s=48000:d=" + std::to_string(seconds) + "'";
}

struct Case {
  const char* name;
  const char* codec;  // ffmpeg's encoder options
  int channels;
  bool ffmpegListens;
  std::string passphrase;
  std::string streamId;
  double minSnrDb;
  const char* trackText;
  // "Receive buffer" in ms; 0 leaves the default. ffmpeg's muxer gathers a
  // low-rate stream into PES of about 0.7 s, and one AAC unit at 7350 Hz is
  // already 139 ms: the buffer a user needs for it.
  int receiveBufferMs = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FfmpegToModule : public osmivane::test::HostProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    HostProgramTest::SetUp();
  }

  // ffmpeg and the host side by side; the one that listens starts first.
  osmivane::test::HostResult RunBoth(const std::string& ffmpegArgs, bool ffmpegListens,
                                        const std::vector<std::string>& hostArgs) {
    const std::string ffmpeg = "timeout 20 ffmpeg -nostdin -loglevel error " + ffmpegArgs + " >" +
                               Quote(Path("ffmpeg.log")) + " 2>&1";
    std::string host = "timeout 60 " + Quote(OSMIVANE_HOST_PATH) + " run " + Quote(OSMIVANE_BUNDLE_PATH);
    AppendQuoted(host, hostArgs);
    host += ToOutputFiles();
    const std::string command = ffmpegListens ? "( " + ffmpeg + " ) & sleep 0.5; " + host + "; s=$?; wait; exit $s"
                                              : "( sleep 0.5; " + ffmpeg + " ) & " + host + "; s=$?; wait; exit $s";
    const int status = std::system(command.c_str());
    osmivane::test::HostResult r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(Path("stdout"));
    r.err = Slurp(Path("stderr")) + Slurp(Path("ffmpeg.log"));
    return r;
  }

  static std::string Url(int port, bool listener, const std::string& passphrase, const std::string& streamId) {
    std::string url = "srt://127.0.0.1:" + std::to_string(port) + "?mode=" + (listener ? "listener" : "caller") +
                      "&latency=120000";
    if (!passphrase.empty()) url += "&passphrase=" + passphrase;
    if (!streamId.empty()) url += "&streamid=" + streamId;
    return "'" + url + "'";
  }

  static std::vector<std::string> ReceiveArgs(int port, bool callFfmpeg, int channels, const std::string& out) {
    return {"--realtime", "--seconds", "6", "--channels", std::to_string(channels), "--set", "Mode=Receive",
            "--set", "Receive from=SRT", "--set", std::string("Receive SRT mode=") + (callFfmpeg ? "Caller" : "Listener"),
            "--set", "Receive SRT port=" + std::to_string(port), "--set", "Receive SRT latency=120",
            "--text", "recv-srt-host=127.0.0.1", "--status-every", "1", "--output", out};
  }
};

TEST_P(FfmpegToModule, PlaysEveryChannelOfWhatFfmpegSent) {
  const Case& c = GetParam();
  const int port = osmivane::test::FreeUdpPort();
  const std::string ffmpegArgs = "-re " + ToneSource(c.channels, 8) + " " + c.codec + " -f mpegts " +
                                 Url(port, c.ffmpegListens, c.passphrase, c.streamId);
  std::vector<std::string> args = ReceiveArgs(port, c.ffmpegListens, c.channels, Path("out.wav"));
  args.insert(args.end(), {"--text", "recv-srt-passphrase=" + c.passphrase, "--text", "recv-srt-streamid=" + c.streamId});
  if (c.receiveBufferMs > 0) args.insert(args.end(), {"--set", "Receive buffer=" + std::to_string(c.receiveBufferMs)});
  const auto result = RunBoth(ffmpegArgs, c.ffmpegListens, args);
  ASSERT_EQ(result.exit, 0) << result.out << result.err;
  EXPECT_TRUE(result.Has("srt receive: receiving")) << result.out << result.err;
  EXPECT_TRUE(result.Has(std::string("srt track: ") + c.trackText)) << result.out;

  const host::WavReadResult wav = host::ReadWavFile(Path("out.wav"));
  ASSERT_TRUE(wav.audio) << wav.error;
  ASSERT_EQ(wav.audio->channels, c.channels);
  const size_t from = SteadyStart(*wav.audio);
  for (int ch = 0; ch < c.channels; ++ch) {
    const auto t = osmivane::test::MeasureTone(wav.audio->samples, c.channels, ch, from, kRate, kRate,
                                                  ToneHz(ch));
    EXPECT_NEAR(t.peakHz, ToneHz(ch), 2) << "channel " << ch;
    EXPECT_NEAR(t.toneDb, -6.02, 0.5) << "channel " << ch;
    EXPECT_GT(t.outsideDb, c.minSnrDb) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FfmpegToModule,
    ::testing::Values(
        Case{"AacCallsOurListenerWithPassphraseAndStreamId", "-c:a aac -b:a 192k -pes_payload_size 0", 2, false,
             "a long passphrase", "live/a", 50, "48 kHz · stereo · AAC"},
        Case{"AacListensForOurCall", "-c:a aac -b:a 192k -pes_payload_size 0", 2, true, "", "", 50,
             "48 kHz · stereo · AAC"},
        // The lowest rate ADTS names, with ffmpeg's own PES packing.
        Case{"Aac7350HzCallsOurListener", "-ar 7350 -c:a aac -b:a 32k", 2, false, "", "", 40,
             "7.3 kHz · stereo · AAC", 1000},
        // The drift control can still be pulling the buffer to its target in
        // the measured second on a loaded machine; its small frequency trim
        // leaves sidebands that grow with the tone (86..98 dB across these
        // eight). A lost or damaged packet leaves far more than this bound.
        Case{"Pcm24Bit8ChannelsCallsOurListener", "-c:a s302m -strict -2 -sample_fmt s32 -bits_per_raw_sample 24", 8,
             false, "", "", 75, "48 kHz · 8 channels · PCM 24-bit"},
        Case{"Pcm20BitListensWithPassphraseAndStreamId",
             "-c:a s302m -strict -2 -sample_fmt s32 -bits_per_raw_sample 20", 2, true, "another passphrase",
             "studio-b", 95, "48 kHz · stereo · PCM 20-bit"},
        Case{"Pcm16BitCallsOurListener", "-c:a s302m -strict -2 -sample_fmt s16", 2, false, "", "", 85,
             "48 kHz · stereo · PCM 16-bit"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(FfmpegToModule, ListsSeveralTracksAndPlaysTheChosenOne) {
  if (IsSkipped()) return;
  const int port = osmivane::test::FreeUdpPort();
  const std::string ffmpegArgs =
      "-re -f lavfi -i 'sine=f=440:r=48000:d=8' -f lavfi -i 'sine=f=997:r=48000:d=8' -map 0:a -map 1:a "
      "-c:a aac -b:a 128k -ac 2 -pes_payload_size 0 -f mpegts " +
      Url(port, false, "", "");
  std::vector<std::string> args = ReceiveArgs(port, false, 2, Path("out.wav"));
  args.insert(args.end(), {"--set", "Receive SRT track=2"});
  const auto result = RunBoth(ffmpegArgs, false, args);
  ASSERT_EQ(result.exit, 0) << result.out << result.err;
  EXPECT_TRUE(result.Has("srt track list: Track 1 · 48 kHz · stereo · AAC")) << result.out;
  EXPECT_TRUE(result.Has("srt track list: Track 2 · 48 kHz · stereo · AAC")) << result.out;
  const host::WavReadResult wav = host::ReadWavFile(Path("out.wav"));
  ASSERT_TRUE(wav.audio) << wav.error;
  const auto t = osmivane::test::MeasureTone(wav.audio->samples, 2, 0, SteadyStart(*wav.audio), kRate, kRate, 997);
  EXPECT_NEAR(t.peakHz, 997, 2);
  EXPECT_GT(t.outsideDb, 25);
}


// The receivers hand over in one idle tick: SRT stops (its worker joined)
// before NDI starts, and back; the recording goes on without a crash.
TEST_F(FfmpegToModule, SwitchingToNdiStopsTheSrtReceiverFirst) {
  if (IsSkipped()) return;
  const int port = osmivane::test::FreeUdpPort();
  const std::string ffmpegArgs = "-re " + ToneSource(2, 8) + " -c:a s302m -strict -2 -sample_fmt s32 " +
                                 "-bits_per_raw_sample 24 -f mpegts " + Url(port, true, "", "");
  std::vector<std::string> args = ReceiveArgs(port, true, 2, Path("out.wav"));
  args.insert(args.end(), {"--text", "recv-ndi-source=Nobody (Here)", "--set-at", "3.3:Receive from=NDI",
                           "--set-at", "4.6:Receive from=SRT"});
  const auto result = RunBoth(ffmpegArgs, true, args);
  ASSERT_EQ(result.exit, 0) << result.out << result.err;
  EXPECT_TRUE(result.Has("status 3.000 srt receive: receiving")) << result.out;
  EXPECT_TRUE(result.Has("status 4.000 srt receive: idle")) << result.out;
  EXPECT_FALSE(result.Has("status 4.000 ndi receive: idle")) << result.out;
  EXPECT_TRUE(result.Has("status 5.000 ndi receive: idle")) << result.out;
  EXPECT_FALSE(result.Has("status 5.000 srt receive: idle")) << result.out;
}

}  // namespace
}  // namespace osmivane::srt
