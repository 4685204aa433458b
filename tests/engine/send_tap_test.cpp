/*
 * Checks how SendTap turns planar double blocks into interleaved float frames in an AudioRing,
 * with gain ramps, zero-filled channels and peak metering. Most tests enable a tap, pass an Input
 * to Write, then drain the ring with ReadAll or fetch the levels with TakePeaks. The gain of the
 * previous block is state carried between writes, so the order of the Write, Enable and Disable
 * calls matters.
 */
#include "engine/send_tap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace osmivane {
namespace {

constexpr int kCh = AudioRing::kChannels;

// Planar double input of `channels` channels, sample = value.
struct Input {
  // The pointers refer to the buffers inside data. Samples may be changed afterwards, but resizing
  // a channel would leave its pointer dangling, and a copied Input would still point into the
  // original.
  Input(int channels, int frames, double value)
      : data(channels, std::vector<double>(frames, value)) {
    for (auto& ch : data) pointers.push_back(ch.data());
  }
  const double* const* ptrs() const { return pointers.data(); }
  std::vector<std::vector<double>> data;
  std::vector<const double*> pointers;
};

std::vector<float> ReadAll(AudioRing& ring) {
  // Reads everything unread and moves the read position, so the next call returns only later
  // blocks. More unread frames than the ring holds would make the copy fail.
  const uint64_t n = ring.Fill();
  std::vector<float> out(n * kCh);
  EXPECT_TRUE(ring.CopyOut(ring.ReadPos(), n, out.data()));
  ring.SetReadPos(ring.ReadPos() + n);
  return out;
}

TEST(SendTap, DisabledTapWritesNothingAndHasNoRing) {
  SendTap tap;
  Input in(2, 16, 0.5);
  tap.Write(in.ptrs(), 2, 16, 1.0f);
  EXPECT_EQ(tap.Ring(), nullptr);
  tap.Enable();
  tap.Disable();
  tap.Write(in.ptrs(), 2, 16, 1.0f);
  // The ring outlives Disable, so it can be dereferenced here, and its position shows that the
  // disabled write added nothing.
  EXPECT_EQ(tap.Ring()->WritePos(), 0u);
}

TEST(SendTap, GainRampsAcrossTheBlockAndReachesTheNewGainOnTheLastFrame) {
  SendTap tap;
  tap.Enable();
  Input in(1, 4, 1.0);
  tap.Write(in.ptrs(), 1, 4, 1.0f);  // first block starts at its own gain
  auto first = ReadAll(*tap.Ring());
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(first[i * kCh], 1.0f);
  tap.Write(in.ptrs(), 1, 4, 0.0f);
  auto ramp = ReadAll(*tap.Ring());
  // The ramp from 1 to 0 over four frames moves by 0.25, and the first frame already takes one
  // step.
  const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ramp[i * kCh], expected[i]) << i;
}

TEST(SendTap, OneFrameBlockReachesTheNewGainAtOnce) {
  SendTap tap;
  tap.Enable();
  Input in(1, 1, 1.0);
  tap.Write(in.ptrs(), 1, 1, 0.25f);
  tap.Write(in.ptrs(), 1, 1, 0.5f);
  auto out = ReadAll(*tap.Ring());
  // Index kCh is the first channel of the second frame, the one written at gain 0.5.
  EXPECT_FLOAT_EQ(out[kCh], 0.5f);
}

TEST(SendTap, ReEnabledTapStartsWithoutARampFromTheOldGain) {
  SendTap tap;
  tap.Enable();
  Input in(1, 4, 1.0);
  tap.Write(in.ptrs(), 1, 4, 0.0f);
  tap.Disable();
  tap.Write(in.ptrs(), 1, 4, 1.0f);  // not written; clears the ramp's memory
  tap.Enable();
  // Discards the four silent frames written before the tap was disabled, so that the next read
  // starts with the new block. A remembered gain of 0 would make that block begin at 0.25.
  ReadAll(*tap.Ring());
  tap.Write(in.ptrs(), 1, 4, 1.0f);
  auto out = ReadAll(*tap.Ring());
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i * kCh], 1.0f);
}

TEST(SendTap, ChannelCountsAreClampedAndMissingChannelsAreZero) {
  struct Case {
    int channels;
    int written;
  } cases[] = {{1, 1}, {2, 2}, {8, 8}, {10, 8}};
  for (const auto& tc : cases) {
    SendTap tap;
    tap.Enable();
    Input in(tc.channels, 2, 0.5);
    tap.Write(in.ptrs(), tc.channels, 2, 1.0f);
    EXPECT_EQ(tap.Channels(), tc.written);
    auto out = ReadAll(*tap.Ring());
    for (int c = 0; c < kCh; ++c) EXPECT_FLOAT_EQ(out[c], c < tc.written ? 0.5f : 0.0f) << tc.channels << "/" << c;
  }
}

TEST(SendTap, ChannelCountIsKnownBeforeTheSenderStarts) {
  SendTap tap;
  Input in(6, 2, 0.5);
  // Even a disabled tap records the channel count, though it makes no ring.
  tap.Write(in.ptrs(), 6, 2, 1.0f);
  EXPECT_EQ(tap.Channels(), 6) << "a sender starting now configures for 6 channels";
  EXPECT_EQ(tap.Ring(), nullptr) << "nothing written";
}

TEST(SendTap, ChannelsDroppedSinceAWiderBlockAreZero) {
  SendTap tap;
  tap.Enable();
  for (int channels : {8, 3, 1, 8, 2}) {
    Input in(channels, 5, 0.5);
    tap.Write(in.ptrs(), channels, 5, 1.0f);
    auto out = ReadAll(*tap.Ring());
    for (int i = 0; i < 5; ++i)
      for (int c = 0; c < kCh; ++c) EXPECT_EQ(out[i * kCh + c], c < channels ? 0.5f : 0.0f) << channels << "/" << c;
  }
}

TEST(SendTap, ANanSampleIsNoPeakButAnInfiniteOneIs) {
  SendTap tap;
  tap.Enable();
  Input in(2, 8, 0.5);
  in.data[0][2] = std::nan("");
  in.data[1][5] = -HUGE_VAL;
  tap.Write(in.ptrs(), 2, 8, 1.0f);
  auto peaks = tap.TakePeaks();
  // The NaN is passed over and the channel's other samples still give 0.5, while negative infinity
  // counts by its magnitude.
  EXPECT_EQ(peaks[0], 0.5f);
  EXPECT_EQ(peaks[1], HUGE_VALF);
}

// The tap scales and meters a vector of frames at a time with a scalar
// tail: wherever a NaN, an infinity or the loudest sample lies, the ring gets
// gain x the sample as float and the peak is the largest magnitude, never NaN.
TEST(SendTap, EveryFrameIsScaledAndMeteredWhereverItLies) {
  const float kGain = 0.5f;
  // 3, 13 and 67 leave a remainder for vectors of 2, 4 or 8 frames; 8, 16 and 64 leave none.
  for (int n : {3, 8, 13, 16, 64, 67}) {
    for (int channels : {1, 3, 8}) {
      for (int at = 0; at < n; ++at) {
        SendTap tap;
        tap.Enable();
        Input in(channels, n, 0.25);
        const int loud = at % channels;
        in.data[static_cast<size_t>(loud)][static_cast<size_t>(at)] = -0.875;
        // The NaN goes into the next channel at the mirrored frame. With one channel that is the
        // loud channel itself, so no NaN is placed.
        const int odd = (loud + 1) % channels;
        if (odd != loud) in.data[static_cast<size_t>(odd)][static_cast<size_t>(n - 1 - at)] = std::nan("");
        tap.Write(in.ptrs(), channels, n, kGain);
        const auto peaks = tap.TakePeaks();
        const auto out = ReadAll(*tap.Ring());
        SCOPED_TRACE(testing::Message() << n << " frames, " << channels << " channels, frame " << at);
        for (int c = 0; c < channels; ++c) {
          // The loud channel peaks at 0.875 x 0.5 = 0.4375 and the others at 0.25 x 0.5 = 0.125.
          // With at least three frames, the channel with the NaN still has ordinary samples to
          // meter.
          EXPECT_EQ(peaks[static_cast<size_t>(c)], c == loud ? 0.4375f : 0.125f) << c;
          for (int i = 0; i < n; ++i) {
            const float want = kGain * static_cast<float>(in.data[static_cast<size_t>(c)][static_cast<size_t>(i)]);
            const float got = out[static_cast<size_t>(i * kCh + c)];
            // NaN never compares equal, so it needs its own check.
            if (std::isnan(want)) {
              EXPECT_TRUE(std::isnan(got)) << c << "/" << i;
            } else {
              ASSERT_EQ(got, want) << c << "/" << i;
            }
          }
        }
        for (int c = channels; c < kCh; ++c) EXPECT_EQ(out[static_cast<size_t>((n - 1) * kCh + c)], 0.0f);
      }
    }
  }
}

TEST(SendTap, PeaksAreTakenOnceAndTheSecondTakeIsZero) {
  SendTap tap;
  tap.Enable();
  Input in(2, 8, -0.75);
  in.data[1][3] = 0.9;
  tap.Write(in.ptrs(), 2, 8, 1.0f);
  auto peaks = tap.TakePeaks();
  EXPECT_FLOAT_EQ(peaks[0], 0.75f);
  EXPECT_FLOAT_EQ(peaks[1], 0.9f);
  EXPECT_EQ(peaks[2], 0.0f);
  // Taking the peaks also resets them, so without a new block the second take reads zero.
  auto again = tap.TakePeaks();
  for (float p : again) EXPECT_EQ(p, 0.0f);
}

}  // namespace
}  // namespace osmivane
