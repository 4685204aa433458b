// Independent peers read our stream: the muxer's output is written to a .ts
// file and FFmpeg's own tools (run as separate programs) probe and decode it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "plugin/plugin_identity.h"
#include "tests/mpegts/ts_reader.h"
#include "tests/support/spectrum.h"
#include "tests/support/temp_folder.h"
#include "transport/srt/srt_send_stream.h"

namespace osmivane::srt {
namespace {

namespace fs = std::filesystem;
using osmivane::test::MessageCapture;

// The shell's exit status carries the answer; the path that `command -v` prints is thrown away.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` through the shell, bounded to 60 s; true when it exited 0.
bool RunBounded(const std::string& command) {
  // `timeout` exits with a non-zero status when the time is up, so a hanging tool counts as a
  // failure. -1 means that no child could be started, and WIFEXITED rules out a shell ended by a
  // signal, for which WEXITSTATUS has no meaning.
  const int status = std::system(("timeout 60 " + command).c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as an empty string, so callers notice it through their size
// or text checks.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Takes the file's bytes as values of T in the host's byte order. The callers ask FFmpeg for s32le
// and f32le, so this needs a little-endian host. A trailing partial value is dropped by the
// integer division, and T must be trivially copyable for memcpy.
template <typename T>
std::vector<T> ReadRaw(const fs::path& p) {
  const std::string bytes = ReadText(p);
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

class FfmpegPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp before the folder is made. TearDown still runs then, which is
    // why it tests for an empty path before deleting.
    if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    dir = osmivane::test::MakeTempFolder("osmivane-ts");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Sends `block` (planar, stride 1920, `frames` per call) `calls` times
  // through a fresh stream and writes every packet to a file, including
  // those still waiting in the last, partly filled datagram.
  fs::path WriteStream(const SrtStreamFormat& format, int inputRate, const std::vector<float>& planar,
                       int totalFrames, const std::string& name) {
    SrtSendStream s;
    std::string reason;
    EXPECT_TRUE(s.Configure(format, inputRate, reason)) << reason;
    s.Begin();
    MessageCapture sink;
    std::vector<float> block(8 * 1920);
    // Blocks last 10 ms: 480 frames at 48000 Hz, 441 at 44100 Hz. The buffer has room for 8
    // channels of 1920 frames, which bounds the format and rate a test may pass. A remainder
    // shorter than a block is not sent.
    const int frames = inputRate / 100;
    for (int at = 0; at + frames <= totalFrames; at += frames) {
      for (int c = 0; c < format.channels; ++c) {
        // The strides differ: a channel starts every totalFrames samples in the input but every
        // 1920 samples in the block.
        std::memcpy(&block[c * 1920], &planar[static_cast<size_t>(c) * totalFrames + at], frames * sizeof(float));
      }
      s.WriteBlock(block.data(), 1920, frames, sink);
    }
    const fs::path path = dir / name;
    std::ofstream out(path, std::ios::binary);
    for (const auto& m : sink.messages) out.write(reinterpret_cast<const char*>(m.data()), m.size());
    out.write(reinterpret_cast<const char*>(s.datagram.data()), static_cast<std::streamsize>(s.datagramFill));
    return path;
  }

  std::string Probe(const fs::path& ts) {
    // The debug level is needed because the tests search for stream types and continuity messages
    // that FFmpeg logs as diagnostics. Both output streams go into one file, so a single search
    // covers the log and the -show_ sections. A later call overwrites the file.
    const fs::path log = dir / "probe.txt";
    EXPECT_TRUE(RunBounded("ffprobe -hide_banner -loglevel debug -show_programs -show_streams '" + ts.string() + "' >'" +
                    log.string() + "' 2>&1"));
    return ReadText(log);
  }

  fs::path dir;
};

std::vector<float> Tone(int channels, int frames, int rate) {
  std::vector<float> planar(static_cast<size_t>(channels) * frames);
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < frames; ++i) {
      // Amplitude 0.5 is 20 log10(0.5) = -6.02 dB, the level the AAC test looks for. Channel c is
      // shifted by c radians, so the channels differ from one another.
      planar[static_cast<size_t>(c) * frames + i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 997 * i / rate + c));
    }
  }
  return planar;
}

SrtStreamFormat Format(bool pcm, int channels, int rate = 48000) {
  SrtStreamFormat f;
  f.pcm = pcm;
  f.channels = channels;
  f.outputRate = rate;
  f.serviceName = "Osmivane Probe";
  f.providerName = kMakerName;
  return f;
}

// A non-ASCII name goes with the UTF-8 table selector; ffprobe shows it as written.
TEST_F(FfmpegPeer, ProbeReadsANonAsciiServiceName) {
  SrtStreamFormat format = Format(false, 2);
  // The literal is split before the "d" because a hex escape takes in every hex digit that
  // follows, and d is one.
  format.serviceName = "B\xC3\xBChne S\xC3\xBC" "d \xE2\x80\x93 2";
  const auto ts = WriteStream(format, 48000, Tone(2, 48000, 24000), 24000, "named.ts");
  const std::string out = Probe(ts);
  // The closing newline makes the match cover the end of the name, so extra characters after it
  // would fail.
  EXPECT_NE(out.find("service_name=" + format.serviceName + "\n"), std::string::npos) << out;
}

TEST_F(FfmpegPeer, ProbeSeesOneAudioTrackWithOurStreamTypeAndServiceName) {
  struct Case {
    bool pcm;
    const char* streamType;
    const char* codec;
  };
  // The log prints both numbers in hexadecimal. Type f names ADTS AAC, while type 6 is private
  // data that says nothing about the codec, so 302M also needs the registration descriptor checked
  // below.
  for (const Case c : {Case{false, "stream_type=f pid=100", "codec_name=aac"},
                       Case{true, "stream_type=6 pid=100", "codec_name=s302m"}}) {
    const auto ts = WriteStream(Format(c.pcm, 2), 48000, Tone(2, 48000, 48000), 48000, "probe.ts");
    const std::string out = Probe(ts);
    EXPECT_NE(out.find(c.streamType), std::string::npos) << out;
    EXPECT_NE(out.find(c.codec), std::string::npos) << out;
    EXPECT_NE(out.find("service_name=Osmivane Probe"), std::string::npos) << out;
    EXPECT_NE(out.find("service_provider=Quorvellan"), std::string::npos) << out;
    // ffprobe counts streams from 0, so index=1 would be a second one.
    EXPECT_EQ(out.find("index=1"), std::string::npos) << "one stream only";
    if (c.pcm) {
      EXPECT_NE(out.find("BSSD"), std::string::npos) << "the registration descriptor";
    }
    EXPECT_EQ(out.find("Continuity check failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("crc"), std::string::npos) << out;
  }
}

class FfmpegPcmPeer : public FfmpegPeer, public ::testing::WithParamInterface<int> {};

TEST_P(FfmpegPcmPeer, DecodesOur302mBitExactly) {
  const int channels = GetParam();
  const int frames = 48000;  // one second
  // Random 24-bit values, each exactly representable as a float sample.
  std::mt19937 rng(channels);
  // The full signed 24-bit range, from -2^23 to 2^23 - 1.
  std::uniform_int_distribution<int32_t> dist(-8388608, 8388607);
  std::vector<int32_t> expected(static_cast<size_t>(channels) * frames);
  std::vector<float> planar(expected.size());
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < frames; ++i) {
      // The first four frames of every channel hold the edge values: largest, smallest, zero and
      // -1. Random values follow, seeded by the channel count so that a failure repeats.
      const int32_t v = i < 4 ? std::array<int32_t, 4>{8388607, -8388608, 0, -1}[i] : dist(rng);
      // The expected values are interleaved, as FFmpeg writes them, while the stream takes planar
      // input.
      expected[static_cast<size_t>(i) * channels + c] = v;
      planar[static_cast<size_t>(c) * frames + i] = static_cast<float>(v / 8388608.0);
    }
  }
  const auto ts = WriteStream(Format(true, channels), 48000, planar, frames, "pcm.ts");
  const fs::path raw = dir / "pcm.raw";
  ASSERT_TRUE(RunBounded("ffmpeg -hide_banner -nostdin -v error -i '" + ts.string() + "' -f s32le -c:a pcm_s32le '" +
                  raw.string() + "'"));
  const auto decoded = ReadRaw<int32_t>(raw);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < decoded.size(); ++i) {
    // FFmpeg delivers the 24 bits in the upper part of a 32-bit sample. Shifting right by 8 brings
    // back the signed value: 0xFFFFFF00 becomes -1. The low byte has to be zero, which shows that
    // no dither or scaling touched the sample.
    ASSERT_EQ(decoded[i] >> 8, expected[i]) << "sample " << i << " channel " << i % channels;
    ASSERT_EQ(decoded[i] & 0xFF, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, FfmpegPcmPeer, ::testing::Values(2, 4, 6, 8));

// Power of the decoded tone against everything more than 150 Hz from it:
// ffmpeg's decoder reads our stream at 73..77 dB.
constexpr double kAacSpectralSnrFloorDb = 50.0;

TEST_F(FfmpegPeer, DecodesOurAacToTheInputTone) {
  struct Case {
    int channels;
    int rate;
  };
  for (const Case c : {Case{2, 48000}, Case{1, 44100}}) {
    const int frames = c.rate * 2;
    const auto ts = WriteStream(Format(false, c.channels, c.rate), c.rate, Tone(c.channels, frames, c.rate), frames,
                                "aac.ts");
    const fs::path raw = dir / "aac.raw";
    // Both cases write to aac.raw, so the second needs -y; without it FFmpeg would refuse to
    // overwrite the file.
    ASSERT_TRUE(RunBounded("ffmpeg -hide_banner -nostdin -y -v error -i '" + ts.string() + "' -f f32le -c:a pcm_f32le '" +
                    raw.string() + "'"));
    const auto decoded = ReadRaw<float>(raw);
    // Allows for up to three 1024-frame units lost to the codec's delay: for stereo at 48000 Hz,
    // more than 2 x (96000 - 3072) = 185856 samples must come out.
    ASSERT_GT(decoded.size(), static_cast<size_t>(c.channels) * (frames - 3 * 1024));
    for (int ch = 0; ch < c.channels; ++ch) {
      const auto s = osmivane::test::MeasureTone(decoded, c.channels, ch, 8192, 32768, c.rate, 997);
      EXPECT_NEAR(s.peakHz, 997, 5) << c.rate << " Hz, channel " << ch;
      EXPECT_NEAR(s.toneDb, -6.02, 1.0) << c.rate << " Hz, channel " << ch;
      EXPECT_GT(s.outsideDb, kAacSpectralSnrFloorDb) << c.rate << " Hz, channel " << ch;
    }
  }
}

}  // namespace
}  // namespace osmivane::srt
