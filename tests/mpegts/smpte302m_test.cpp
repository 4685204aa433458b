/*
 * Checks the SMPTE 302M packer by reading its output back through Unpack302m, a separate decoder,
 * so a mistake in the packer can't hide behind the same mistake in its reverse. The tests cover
 * the header, sample conversion, block start bits and refused channel counts. The frame counter is
 * passed by reference and carries the block position from one call to the next.
 */
#include "transport/srt/codec/smpte302m.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/mpegts/smpte302m_reader.h"
#include "tests/mpegts/ts_reader.h"

namespace osmivane::srt {
namespace {

using osmivane::test::HexOf;
using osmivane::test::Unpack302m;

// Planar block, stride = frames.
std::vector<float> Block(int channels, int frames, float value) {
  return std::vector<float>(static_cast<size_t>(channels) * frames, value);
}

TEST(Smpte302m, HeaderGivesSizeChannelsAndBits) {
  struct Case {
    int channels;
    const char* header;
  };
  // The first two bytes are the size without the header: for two channels, 480 frames of one
  // 7-byte pair are 3360, or 0x0D20. The top two bits of the third byte hold pairs minus one, so
  // 0xC0 means eight channels.
  for (const Case& c : {Case{2, "0D 20 00 20"}, Case{4, "1A 40 40 20"}, Case{6, "27 60 80 20"},
                        Case{8, "34 80 C0 20"}}) {
    const auto in = Block(c.channels, 480, 0.0f);
    std::vector<uint8_t> out(Smpte302mSize(c.channels, 480));
    int counter = 5;
    EXPECT_EQ(PackSmpte302m(counter, in.data(), 480, c.channels, 480, out.data()), 4 + 480 * c.channels / 2 * 7);
    EXPECT_EQ(HexOf({out.begin(), out.begin() + 4}), c.header);
    const auto u = Unpack302m(out.data(), out.size());
    EXPECT_EQ(u.channels, c.channels);
    EXPECT_EQ(u.bits, 24);
    EXPECT_EQ(u.packetSize, out.size() - 4);
  }
}

TEST(Smpte302m, SamplesAreRoundedAndClampedTo24Bits) {
  struct Case {
    float in;
    int32_t out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Full scale is 8388608, so 1.0 lands one past the top and clamps, while -0.0000001 scales to
  // about -0.84 and rounds to -1.
  const Case cases[] = {
      {1.0f, 8388607},        {-1.0f, -8388608},     {0.5f, 4194304},       {nan, 0},
      {2.0f, 8388607},        {-3.0f, -8388608},     {0.0f, 0},             {-0.0000001f, -1},
      {1.5f / 8388608, 2},    {-1.5f / 8388608, -2},  // halves away from zero
      {std::numeric_limits<float>::infinity(), 8388607},
  };
  std::vector<float> planar(2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    planar[i] = cases[i].in;                                     // channel 0
    planar[std::size(cases) + i] = cases[std::size(cases) - 1 - i].in;  // channel 1, reversed
  }
  const int frames = static_cast<int>(std::size(cases));
  std::vector<uint8_t> out(Smpte302mSize(2, frames));
  int counter = 1;
  PackSmpte302m(counter, planar.data(), frames, 2, frames, out.data());
  const auto u = Unpack302m(out.data(), out.size());
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(u.samples[2 * i], cases[i].out) << "frame " << i;
    EXPECT_EQ(u.samples[2 * i + 1], cases[frames - 1 - i].out) << "frame " << i;
  }
}

TEST(Smpte302m, BlockStartBitMarksEvery192ndFrameAcrossCalls) {
  int counter = 0;
  std::vector<bool> starts;
  // 480 is no multiple of 192, so the second call starts at count 96 and its first mark falls on
  // its frame 96, which is frame 576 of the run.
  const auto in = Block(8, 480, 0.25f);
  for (int call = 0; call < 3; ++call) {
    std::vector<uint8_t> out(Smpte302mSize(8, 480));
    PackSmpte302m(counter, in.data(), 480, 8, 480, out.data());
    const auto u = Unpack302m(out.data(), out.size());
    // Every pair of a frame carries the same F bit.
    for (size_t f = 0; f < 480; ++f) {
      for (size_t j = 0; j < 4; ++j) ASSERT_EQ((out[4 + f * 28 + j * 7 + 3] & 0x10) != 0, u.blockStart[f]);
    }
    starts.insert(starts.end(), u.blockStart.begin(), u.blockStart.end());
  }
  for (size_t f = 0; f < starts.size(); ++f) EXPECT_EQ(starts[f], f % 192 == 0) << "frame " << f;
  EXPECT_EQ(counter, (3 * 480) % 192);
}

TEST(Smpte302m, ChannelCountsTheFormatCannotCarryWriteNothing) {
  std::vector<uint8_t> out(Smpte302mSize(8, 10), 0xAA);
  const auto in = Block(8, 10, 0.0f);
  int counter = 0;
  // The block holds 80 samples, too few for ten channels, so the refusal has to come before
  // samples are read.
  for (int c : {0, 1, 3, 10}) EXPECT_EQ(PackSmpte302m(counter, in.data(), 10, c, 10, out.data()), 0u);
  EXPECT_EQ(counter, 0);
}

}  // namespace
}  // namespace osmivane::srt
