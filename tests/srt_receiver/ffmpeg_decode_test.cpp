// ffmpeg writes SMPTE 302M transport streams and decodes them itself; the
// demuxer and our unpacking must give the very same samples, bit for bit, at
// every sample width and channel count ffmpeg offers.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "transport/srt/codec/smpte302m.h"
#include "transport/srt/ts/ts_demuxer.h"

namespace osmivane::srt {
namespace {

namespace fs = std::filesystem;

// `timeout` covers just the first command of the line, so pass a single one without pipes. When
// the minute is up it exits with a non-zero status, which counts as failure here like any other.
bool RunBounded(const std::string& command) {
  const int status = std::system(("timeout 60 " + command).c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives an empty string, not an error; the test's size checks catch
// that.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Unpacks every 302M PES into interleaved 32-bit values.
struct UnpackingSink final : TsPesSink {
  void BridgeGap(int64_t) override { ++gaps; }
  // Turns the planar block, where channel c starts at c * h.frames, into the interleaved order of
  // ffmpeg's raw output. A PES that is skipped here leaves `samples` short, which the size
  // comparison reports.
  void TakePes(TsTrackKind kind, const uint8_t* p, size_t n, int64_t) override {
    Smpte302mHeader h;
    if (kind != kTrackPcm || !ReadSmpte302mHeader(p, n, h)) return;
    planar.resize(static_cast<size_t>(h.channels) * h.frames);
    const int frames = UnpackSmpte302m(p, n, planar.data(), h.frames);
    for (int i = 0; i < frames; ++i) {
      for (int c = 0; c < h.channels; ++c) {
        // Scales by 2^31, so 0.5 becomes 1073741824 and one 16-bit step (2^-15) becomes 65536. A
        // float holds 24 significant bits, so no width tested here is rounded.
        samples.push_back(static_cast<int32_t>(std::ldexp(static_cast<double>(planar[c * h.frames + i]), 31)));
      }
    }
  }
  std::vector<float> planar;
  std::vector<int32_t> samples;
  int gaps = 0;
};

struct Case {
  int bits;
  int channels;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.bits << " bits, " << c.channels << " channels"; }

class FfmpegDecode : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, but TearDown still runs, with `dir`
    // empty.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    dir = osmivane::test::MakeTempFolder("osmivane-302m");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  fs::path dir;
};

// ffmpeg's reference is decoded from the same file that the demuxer reads, so the noise need not
// be the same from run to run.
TEST_P(FfmpegDecode, OurSamplesAreFfmpegsBitForBit) {
  const Case c = GetParam();
  // ffmpeg has no 20 or 24-bit sample format here: both travel in s32, and -bits_per_raw_sample
  // tells the encoder the real width.
  const std::string format = c.bits == 16 ? "s16" : "s32";
  const fs::path ts = dir / "in.ts";
  const fs::path raw = dir / "ref.raw";
  ASSERT_TRUE(RunBounded("ffmpeg -nostdin -loglevel error -f lavfi -i 'anoisesrc=a=0.9:r=48000:d=1' -ac " +
                  std::to_string(c.channels) + " -c:a s302m -strict -2 -sample_fmt " + format +
                  " -bits_per_raw_sample " + std::to_string(c.bits) + " -f mpegts '" + ts.string() + "'"));
  ASSERT_TRUE(RunBounded("ffmpeg -nostdin -loglevel error -i '" + ts.string() + "' -f s32le -c:a pcm_s32le '" +
                  raw.string() + "'"));
  const std::string reference = ReadBytes(raw);
  std::vector<int32_t> expected(reference.size() / 4);
  // Copies the s32le bytes unchanged, which gives the right values on a little-endian host.
  std::memcpy(expected.data(), reference.data(), expected.size() * 4);

  const std::string stream = ReadBytes(ts);
  TsDemuxer demuxer;
  UnpackingSink sink;
  // Steps by whole packets; a shorter rest at the end is left out.
  for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
    if (stream[at] == 0x47) demuxer.ParsePacket(reinterpret_cast<const uint8_t*>(stream.data()) + at, sink);
  }
  // The last PES has no unit start after it but announces its length.
  ASSERT_EQ(demuxer.Tracks().size(), 1u);
  EXPECT_EQ(demuxer.Tracks()[0].bits, c.bits);
  EXPECT_EQ(demuxer.Tracks()[0].channels, c.channels);
  EXPECT_EQ(sink.gaps, 0);
  // More than half a second of audio, 48000 values for two channels, so that two empty results
  // cannot pass as equal.
  ASSERT_GT(expected.size(), 48000u * c.channels / 2);
  // Must stop the test on a mismatch, since the loop below indexes both vectors by one size.
  ASSERT_EQ(sink.samples.size(), expected.size());
  size_t differing = 0;
  // Counted rather than checked one by one, so a broken unpacking gives one failure with a total.
  for (size_t i = 0; i < expected.size(); ++i) differing += sink.samples[i] != expected[i];
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndChannels, FfmpegDecode,
                         ::testing::Values(Case{16, 2}, Case{20, 2}, Case{24, 2}, Case{16, 8}, Case{20, 8},
                                           Case{24, 8}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::to_string(i.param.bits) + "Bit" + std::to_string(i.param.channels) + "Channels";
                         });

}  // namespace
}  // namespace osmivane::srt
