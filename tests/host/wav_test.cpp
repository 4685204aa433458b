// WAV files as the host reads and writes them: float samples bit for bit,
// integer PCM scaled to -1 .. 1, and malformed files refused with a reason.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "tools/host/wav_reader.h"
#include "tools/host/wav_writer.h"

namespace osmivane::host {
namespace {

// A WAV file built by hand: a fmt chunk of the given form and the data bytes.
struct WavSpec {
  // Format tag as WAV defines it: 1 is integer PCM and 3 is IEEE float. In an extensible file it
  // moves into the sub-format GUID.
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  bool extensible = false;
  // Added to the correct block alignment so that a case can make the header contradict itself.
  // Zero keeps it consistent.
  int blockAlignDelta = 0;
};

// Low byte first, as RIFF requires; bits above 16 are dropped by the casts. 48000 is 0xBB80 and is
// stored as 80 BB.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Reads exactly four characters without looking for an end, so short names need their padding, as
// in "fmt " with its space.
void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

// Returns the chunk's body only; the caller writes the id and size. The plain form is 16 bytes,
// and the extensible form adds 2 + 2 + 4 + 2 + 14 for a total of 40.
std::vector<uint8_t> FmtBody(const WavSpec& s) {
  std::vector<uint8_t> fmt;
  Put16(fmt, s.extensible ? 0xFFFE : s.tag);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  // Bytes per second: 48000 Hz with 2 channels of 16 bits gives 192000.
  Put32(fmt, s.rate * s.channels * s.bits / 8);
  // Bytes per frame: 2 channels of 16 bits give 4, and a delta of 2 turns that into a wrong 6.
  Put16(fmt, static_cast<uint32_t>(s.channels * s.bits / 8 + s.blockAlignDelta));
  Put16(fmt, s.bits);
  if (s.extensible) {
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
    Put16(fmt, 22);
    Put16(fmt, s.bits);
    Put32(fmt, 0);
    Put16(fmt, s.tag);  // sub-format GUID: the tag, then the fixed tail
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), tail, tail + 14);
  }
  return fmt;
}

// Any extra chunk comes before fmt and must bring its own id, size and padding. Data is written
// last and without a pad byte, so the end of the vector is the end of the samples. Tests that
// patch bytes by offset depend on this layout.
std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<uint8_t>& data,
                             const std::vector<uint8_t>& extraChunk = {}) {
  const std::vector<uint8_t> fmt = FmtBody(spec);
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  Put32(out, 0);  // patched below
  PutId(out, "WAVE");
  out.insert(out.end(), extraChunk.begin(), extraChunk.end());
  PutId(out, "fmt ");
  Put32(out, static_cast<uint32_t>(fmt.size()));
  out.insert(out.end(), fmt.begin(), fmt.end());
  PutId(out, "data");
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The RIFF size leaves out its own id and size field. One mono 16-bit sample makes a 46-byte
  // file, so 38 is stored.
  const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Samples are compared as bits because a NaN is unequal to itself and -0.0f equals 0.0f when
// compared as floats.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Ten values, used as five stereo frames. Keep the count even when adding one, or the last frame
// would be incomplete.
std::vector<float> Unusual() {
  return {std::bit_cast<float>(0x7FC00001u),  // quiet NaN with a payload
          std::bit_cast<float>(0xFF800000u),  // -inf
          std::bit_cast<float>(0x7F800000u),  // +inf
          std::bit_cast<float>(0x7FA00000u),  // signalling NaN
          -0.0f,
          std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::max(),
          1.5f,
          -1.0f,
          0.25f};
}

TEST(WavFloat, WriteThenReadKeepsEverySampleBitForBit) {
  WavAudio audio{44100, 2, Unusual()};
  const WavReadResult read = ParseWav(EncodeWav(audio));
  ASSERT_TRUE(read.audio) << read.error;
  EXPECT_EQ(read.audio->sampleRate, 44100);
  EXPECT_EQ(read.audio->channels, 2);
  ASSERT_EQ(read.audio->samples.size(), audio.samples.size());
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    EXPECT_EQ(Bits(read.audio->samples[i]), Bits(audio.samples[i])) << "sample " << i;
  }
}

TEST(WavFloat, ExtensibleFloatFileReadsBitForBit) {
  const std::vector<float> samples = Unusual();
  std::vector<uint8_t> data(samples.size() * 4);
  std::memcpy(data.data(), samples.data(), data.size());
  // Tag 3 ends up in the sub-format GUID here, while the header's own tag field holds 0xFFFE.
  const WavReadResult read = ParseWav(MakeWav({3, 2, 48000, 32, true}, data));
  ASSERT_TRUE(read.audio) << read.error;
  ASSERT_EQ(read.audio->samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(Bits(read.audio->samples[i]), Bits(samples[i]));
}

TEST(WavFloat, FileRoundTripThroughTheFileSystem) {
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("osmivane-wav-" + std::to_string(::getpid()) + ".wav");
  WavAudio audio{96000, 8, std::vector<float>(8 * 100)};
  // The 800 values run from -0.4 to about 0.399 and include no NaN, so the vectors can be compared
  // directly below.
  for (size_t i = 0; i < audio.samples.size(); ++i) audio.samples[i] = static_cast<float>(i) / 1000.0f - 0.4f;
  ASSERT_EQ(WriteWavFile(path.string(), audio), "");
  const WavReadResult read = ReadWavFile(path.string());
  // Removed before the assertion, so a failed read does not leave the file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(read.audio) << read.error;
  EXPECT_EQ(read.audio->Frames(), 100u);
  EXPECT_EQ(read.audio->samples, audio.samples);
}

struct IntegerCase {
  const char* name;
  uint16_t bits;
  bool extensible;
  std::vector<uint8_t> data;
  std::vector<float> expected;
};

// GoogleTest finds this overload by argument type and prints the name in place of the raw vectors.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class WavInteger : public ::testing::TestWithParam<IntegerCase> {};

// The divisor is 2 to the power bits - 1. For pcm16, 00 80 is -32768 / 32768 = -1, while FF 7F is
// 32767 / 32768, just short of 1. Exact comparison works for 16 and 24 bits because a float holds
// each quotient exactly; the largest 32-bit sample is rounded to 1.0f by the cast in its expected
// value.
TEST_P(WavInteger, ScalesByTwoToTheBitsLessOne) {
  const IntegerCase& c = GetParam();
  const WavReadResult read = ParseWav(MakeWav({1, 1, 48000, c.bits, c.extensible}, c.data));
  ASSERT_TRUE(read.audio) << read.error;
  ASSERT_EQ(read.audio->samples.size(), c.expected.size());
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(read.audio->samples[i], c.expected[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WavInteger,
    ::testing::Values(
        IntegerCase{"pcm16", 16, false, Bytes({0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF}),
                    {-1.0f, 32767.0f / 32768.0f, 0.0f, 1.0f / 32768.0f, -1.0f / 32768.0f}},
        IntegerCase{"pcm24", 24, false, Bytes({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x40}),
                    {-1.0f, static_cast<float>(8388607.0 / 8388608.0), -1.0f / 8388608.0f, 0.5f}},
        IntegerCase{"pcm24_extensible", 24, true, Bytes({0x00, 0x00, 0xC0, 0x01, 0x00, 0x00}),
                    {-0.5f, 1.0f / 8388608.0f}},
        IntegerCase{"pcm32", 32, false,
                    Bytes({0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0}),
                    {-1.0f, static_cast<float>(2147483647.0 / 2147483648.0), std::ldexp(1.0f, -31), -0.5f}},
        IntegerCase{"pcm16_extensible", 16, true, Bytes({0x00, 0x40}), {0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Takes a copy, so the caller's file stays whole. The callers keep no more than the full size; a
// larger count would append zeros.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Two stereo frames: 44 bytes of headers and 8 of data, 52 in all.
std::vector<uint8_t> ValidPcm16() { return MakeWav({1, 2, 48000, 16}, Bytes({1, 0, 2, 0, 3, 0, 4, 0})); }

std::vector<uint8_t> WithoutChunk(const char* id) {
  // A file whose only chunk is the other one.
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  Put32(out, 4 + 8 + 16);
  PutId(out, "WAVE");
  // The id names the chunk to leave out, so a request without "fmt " writes "data", and the
  // reverse.
  PutId(out, std::strcmp(id, "fmt ") == 0 ? "data" : "fmt ");
  if (std::strcmp(id, "fmt ") == 0) {
    Put32(out, 4);
    Put32(out, 0);
  } else {
    const auto fmt = FmtBody({1, 1, 48000, 16});
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
  }
  return out;
}

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class WavMalformed : public ::testing::TestWithParam<BadCase> {};

// Only the presence of a reason is checked, not which one, so a new case should break one thing
// only. Otherwise another check may be what refuses it.
TEST_P(WavMalformed, IsRefusedWithAReason) {
  const WavReadResult read = ParseWav(GetParam().bytes);
  EXPECT_FALSE(read.audio);
  EXPECT_FALSE(read.error.empty());
}

// The sizes are chosen close to the limits. header_only keeps 11 of the 12 bytes before the first
// chunk, data_cut_short leaves 6 of 8 announced bytes, data_inside_frame holds one and a half
// 4-byte frames, and fmt_cut_short keeps 10 of the 16 fmt bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, WavMalformed,
    ::testing::Values(BadCase{"empty", {}}, BadCase{"header_only", Cut(ValidPcm16(), 11)},
                      BadCase{"not_riff", [] {
                                auto b = ValidPcm16();
                                b[0] = 'X';
                                return b;
                              }()},
                      BadCase{"rf64", [] {
                                auto b = ValidPcm16();
                                std::memcpy(b.data(), "RF64", 4);
                                return b;
                              }()},
                      BadCase{"no_fmt", WithoutChunk("fmt ")}, BadCase{"no_data", WithoutChunk("data")},
                      BadCase{"data_cut_short", Cut(ValidPcm16(), ValidPcm16().size() - 2)},
                      BadCase{"data_inside_frame", MakeWav({1, 2, 48000, 16}, Bytes({1, 0, 2, 0, 3, 0}))},
                      BadCase{"fmt_cut_short", Cut(ValidPcm16(), 12 + 8 + 10)},
                      BadCase{"pcm8", MakeWav({1, 1, 48000, 8}, Bytes({1, 2}))},
                      BadCase{"float64", MakeWav({3, 1, 48000, 64}, std::vector<uint8_t>(16))},
                      BadCase{"adpcm", MakeWav({2, 1, 48000, 16}, Bytes({1, 2}))},
                      BadCase{"no_channels", MakeWav({1, 0, 48000, 16}, {})},
                      BadCase{"zero_rate", MakeWav({1, 1, 0, 16}, Bytes({1, 2}))},
                      BadCase{"block_align_wrong", MakeWav({1, 2, 48000, 16, false, 2}, Bytes({1, 2, 3, 4}))},
                      BadCase{"extensible_too_short", [] {
                                auto b = MakeWav({1, 1, 48000, 16, true}, Bytes({1, 2}));
                                // With no extra chunk, fmt starts at offset 12, so byte 16 is the
                                // low byte of its size, which was 40.
                                b[16] = 30;  // fmt size below the 40 bytes of the extensible form
                                return b;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavMalformed, EveryTruncationOfAValidFileIsRefused) {
  const std::vector<float> samples = Unusual();
  const std::vector<uint8_t> full = EncodeWav(WavAudio{48000, 2, samples});
  for (size_t keep = 0; keep < full.size(); ++keep) {
    const WavReadResult read = ParseWav(Cut(full, keep));
    EXPECT_FALSE(read.audio) << "kept " << keep << " of " << full.size() << " bytes";
  }
  // The whole file is accepted, which shows that the refusals above come from the cut alone.
  EXPECT_TRUE(ParseWav(full).audio);
}

TEST(WavChunks, OddSizedChunksArePaddedAndSkipped) {
  std::vector<uint8_t> list;
  PutId(list, "LIST");
  // The size counts the three bytes without the pad. A reader that skipped only three would look
  // for the next chunk one byte early.
  Put32(list, 3);
  list.insert(list.end(), {'a', 'b', 'c', 0});  // one pad byte
  const WavReadResult read = ParseWav(MakeWav({1, 1, 48000, 16}, Bytes({0x00, 0x40}), list));
  ASSERT_TRUE(read.audio) << read.error;
  EXPECT_EQ(read.audio->samples, std::vector<float>{0.5f});
}

TEST(WavChunks, DataOfUnknownSizeRunsToTheEndOfTheFile) {
  auto bytes = MakeWav({1, 1, 48000, 16}, Bytes({0x00, 0x40, 0x00, 0xC0, 0x01}));  // a pipe stopped mid-frame
  // Steps back over the 5 data bytes and the 4 of the size field, then sets that size to
  // 0xFFFFFFFF. The five bytes hold two whole 16-bit frames, 0.5 and -0.5, and the odd last byte
  // is dropped.
  std::memset(bytes.data() + bytes.size() - 5 - 4, 0xFF, 4);
  const WavReadResult read = ParseWav(bytes);
  ASSERT_TRUE(read.audio) << read.error;
  EXPECT_EQ(read.audio->samples, (std::vector<float>{0.5f, -0.5f}));
}

TEST(WavFiles, MissingFileAndUndescribableAudioGiveReasons) {
  EXPECT_NE(ReadWavFile("/nonexistent/osmivane.wav").error.find("cannot open"), std::string::npos);
  // EncodeWav reports failure by an empty vector, here for zero channels and then for one sample
  // across two channels.
  EXPECT_TRUE(EncodeWav(WavAudio{48000, 0, {}}).empty());
  EXPECT_TRUE(EncodeWav(WavAudio{48000, 2, {1.0f}}).empty());  // half a frame
  EXPECT_NE(WriteWavFile("/nonexistent/dir/out.wav", WavAudio{48000, 1, {0.0f}}), "");
}

}  // namespace
}  // namespace osmivane::host
