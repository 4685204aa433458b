#include "engine/audio_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace osmivane {
namespace {

constexpr int kCh = AudioRing::kChannels;

std::vector<float> Frames(uint64_t first, uint64_t n) {
  // Every sample of frame f, channel c holds f * 8 + c: a torn frame shows.
  std::vector<float> data(n * kCh);
  for (uint64_t i = 0; i < n; ++i)
    for (int c = 0; c < kCh; ++c) data[i * kCh + c] = static_cast<float>((first + i) * kCh + c);
  return data;
}

TEST(AudioRing, NewRingIsZeroedWithPositionsAtZero) {
  AudioRing ring(16);
  EXPECT_EQ(ring.WritePos(), 0u);
  EXPECT_EQ(ring.ReadPos(), 0u);
  std::vector<float> out(16 * kCh, 1.0f);
  ASSERT_TRUE(ring.CopyOut(0, 16, out.data()));
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST(AudioRing, FramesWrittenAreReadBackAndMissingChannelsAreZero) {
  AudioRing ring(16);
  const float stereo[] = {1, 2, 3, 4, 5, 6};
  ring.WriteFrames(stereo, 2, 3);
  EXPECT_EQ(ring.Fill(), 3u);
  std::vector<float> out(3 * kCh);
  ASSERT_TRUE(ring.CopyOut(0, 3, out.data()));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[kCh], 3);
  EXPECT_EQ(out[2 * kCh + 1], 6);
  for (int c = 2; c < kCh; ++c) EXPECT_EQ(out[c], 0.0f);
  ring.SetReadPos(3);
  EXPECT_EQ(ring.Fill(), 0u);
}

TEST(AudioRing, PositionsKeepGrowingPastTheCapacity) {
  AudioRing ring(8);
  auto block = Frames(0, 6);
  for (int k = 0; k < 5; ++k) {
    auto data = Frames(k * 6, 6);
    ring.WriteFrames(data.data(), kCh, 6);
    std::vector<float> out(6 * kCh);
    ASSERT_TRUE(ring.CopyOut(ring.ReadPos(), 6, out.data()));
    EXPECT_EQ(out, data);
    ring.SetReadPos(ring.ReadPos() + 6);
  }
  EXPECT_EQ(ring.WritePos(), 30u);
}

TEST(AudioRing, ReaderThatFellBehindSeesFillAboveCapacity) {
  AudioRing ring(8);
  auto data = Frames(0, 12);
  ring.WriteFrames(data.data(), kCh, 12);
  EXPECT_GT(ring.Fill(), ring.Capacity());
  std::vector<float> out(4 * kCh);
  // The frames at readPos are gone: a copy from there is refused.
  EXPECT_FALSE(ring.CopyOut(0, 4, out.data()));
  // Resynchronised to the last 4 frames, the copy is valid.
  ring.SetReadPos(ring.WritePos() - 4);
  ASSERT_TRUE(ring.CopyOut(ring.ReadPos(), 4, out.data()));
  EXPECT_EQ(out, Frames(8, 4));
}

TEST(AudioRing, CopyOverlappingABlockBeingWrittenIsDiscarded) {
  AudioRing ring(8);
  auto data = Frames(0, 8);
  ring.WriteFrames(data.data(), kCh, 8);
  // The writer announces a block that will overwrite frames 0..3 but has not
  // published it: a reader copying frames 0..3 must discard the copy.
  const uint64_t w = ring.BeginWrite(4);
  std::vector<float> out(4 * kCh);
  EXPECT_FALSE(ring.CopyOut(0, 4, out.data()));
  // Frames 4..7 are not touched by the announced block.
  EXPECT_TRUE(ring.CopyOut(4, 4, out.data()));
  ring.CommitWrite(w + 4);
}

// The writer leaves out the stores of channels it knows to hold 0 already;
// whatever it skips, a reader must see exactly the zeros a full store leaves.
// Blocks of 5 frames through 16 slots wrap and lap at varying places.
TEST(AudioRing, ChannelsANarrowerBlockDoesNotHaveReadAsZero) {
  AudioRing ring(16);
  const int sequence[] = {8, 2, 2, 2, 2, 2, 7, 1, 1, 1, 1, 3, 8, 5, 5, 5, 5, 5, 0, 6, 4};
  for (int channels : sequence) {
    const uint64_t first = ring.WritePos();
    auto data = Frames(first, 5);
    std::vector<float> narrow(5 * static_cast<size_t>(std::max(channels, 1)));
    for (uint64_t i = 0; i < 5; ++i)
      for (int c = 0; c < channels; ++c) narrow[i * channels + c] = data[i * kCh + c];
    ring.WriteFrames(narrow.data(), channels, 5);
    std::vector<float> out(5 * kCh, -1.0f);
    ASSERT_TRUE(ring.CopyOut(first, 5, out.data()));
    for (uint64_t i = 0; i < 5; ++i)
      for (int c = 0; c < kCh; ++c)
        EXPECT_EQ(out[i * kCh + c], c < channels ? data[i * kCh + c] : 0.0f)
            << "channels " << channels << ", frame " << first + i << ", channel " << c;
    ring.SetReadPos(ring.WritePos());
  }
}

// A sample stored on its own into a channel the narrow blocks had left at 0
// is cleared again when a later narrow block reaches its slot.
TEST(AudioRing, ALoneStoredSampleIsClearedByTheNextNarrowBlockOverIt) {
  AudioRing ring(16);
  const std::vector<float> stereo(2 * 16, 0.5f);
  for (int lap = 0; lap < 3; ++lap) ring.WriteFrames(stereo.data(), 2, 16);  // channels 2..7 known 0
  const uint64_t w = ring.BeginWrite(1);
  ring.Store(w, 5, 7.0f);
  ring.CommitWrite(w + 1);
  EXPECT_EQ(ring.Load(w, 5), 7.0f);
  EXPECT_EQ(ring.Load(w, 4), 0.0f);  // the word's other half is kept
  ring.WriteFrames(stereo.data(), 2, 16);
  EXPECT_EQ(ring.Load(w + 16, 5), 0.0f);
}

// One writer, one reader, 2^22 frames through a small ring: every copy that
// passes the checks holds whole, consecutive frames. Run under ThreadSanitizer.
TEST(AudioRing, ConcurrentReaderNeverSeesATornFrame) {
  AudioRing ring(1024);
  constexpr uint64_t kTotal = 1u << 22;
  constexpr uint64_t kBlock = 64;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<float> block(kBlock * kCh);
    for (uint64_t f = 0; f < kTotal; f += kBlock) {
      for (uint64_t i = 0; i < kBlock; ++i)
        for (int c = 0; c < kCh; ++c) block[i * kCh + c] = static_cast<float>(((f + i) % 100000) * kCh + c);
      ring.WriteFrames(block.data(), kCh, kBlock);
    }
    done = true;
  });
  uint64_t goodCopies = 0, discarded = 0, badFrames = 0;
  std::vector<float> out(48 * kCh);
  while (!done.load() || ring.Fill() > 0) {
    uint64_t fill = ring.Fill();
    if (fill > ring.Capacity()) {
      ring.SetReadPos(ring.WritePos() - 256);
      continue;
    }
    if (fill < 48) {
      if (done.load()) break;
      continue;
    }
    const uint64_t from = ring.ReadPos();
    if (!ring.CopyOut(from, 48, out.data())) {
      ++discarded;
      ring.SetReadPos(ring.WritePos() - 256);
      continue;
    }
    for (uint64_t i = 0; i < 48; ++i)
      for (int c = 0; c < kCh; ++c)
        if (out[i * kCh + c] != static_cast<float>(((from + i) % 100000) * kCh + c)) ++badFrames;
    ++goodCopies;
    ring.SetReadPos(from + 48);
  }
  writer.join();
  EXPECT_EQ(badFrames, 0u);
  EXPECT_GT(goodCopies, 0u);
  RecordProperty("discarded", static_cast<int>(discarded));
}

}  // namespace
}  // namespace osmivane
