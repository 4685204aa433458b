/*
 * Checks the receiving side from the bottom up: unpacking 302M bytes, the sink that fades and
 * holds back decoded audio, and the stream that turns PES payloads into frames in a ring. The
 * stream tests hand payloads to TakePes and announce losses with BridgeGap, then read the ring's
 * write position, the expected PTS and the dropout count. PTS values are 90 kHz ticks, with -1 for
 * none. The host rate in the shared playout state has to be set before audio can reach the ring.
 */
#include "transport/srt/receive_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/mpegts/ts_builder.h"
#include "tests/support/tone.h"
#include "transport/srt/codec/aac_encoder.h"
#include "transport/srt/codec/adts_header.h"
#include "transport/srt/codec/smpte302m.h"

namespace osmivane::srt {
namespace {

using osmivane::test::Bytes;

// --- SMPTE 302M unpacking ---------------------------------------------------

TEST(Smpte302mUnpack, SamplesOfEveryWidthFromTheirBitReversedBytes) {
  // A frames value of 0 marks a payload that must be refused; its sample fields are then not
  // compared. In 302M a sample travels with four flag bits, so a stereo frame takes 2 x 20 bits =
  // 5 bytes at 16 bits and 2 x 28 bits = 7 bytes at 24 bits.
  struct Case {
    Bytes payload;
    int frames;
    float first, second;
  };
  const Case cases[] = {
      {{0x00, 0x07, 0x00, 0x20, 0x6A, 0x2C, 0x48, 0x0F, 0x7B, 0x3D, 0x50}, 1, 0.14222216606140137f,
       -0.6577779054641724f},
      {{0x00, 0x05, 0x00, 0x00, 0x2C, 0x48, 0x00, 0x00, 0x10}, 1, 0.1422119140625f, -1.0f},
      // the first channel's four flag bits set: no sample changes
      {{0x00, 0x05, 0x00, 0x00, 0x2C, 0x48, 0xF0, 0x00, 0x10}, 1, 0.1422119140625f, -1.0f},
      // size 9 for two 16-bit channels: one whole frame, 4 bytes ignored
      {{0x00, 0x09, 0x00, 0x00, 0x2C, 0x48, 0x00, 0x00, 0x10, 1, 2, 3, 4}, 1, 0.1422119140625f, -1.0f},
      {{0x00, 0x05, 0x00, 0x30, 0x2C, 0x48, 0x00, 0x00, 0x10}, 0, 0, 0},  // reserved bits code
      {{0x00, 0x07, 0x00, 0x20, 0x6A, 0x2C}, 0, 0, 0},                    // size beyond the payload
  };
  for (const Case& c : cases) {
    float out[2] = {9, 9};
    EXPECT_EQ(UnpackSmpte302m(c.payload.data(), c.payload.size(), out, 1), c.frames);
    if (c.frames) {
      EXPECT_EQ(out[0], c.first);
      EXPECT_EQ(out[1], c.second);
    }
  }
}

TEST(Smpte302mUnpack, GivesBackWhatThePackerWroteFor8Channels) {
  std::vector<float> planar(8 * 480);
  // Spreads the values over the signed 24-bit range, starting at -1.0. Each is a whole number over
  // 2^23, which a float holds exactly, so the round trip can be compared for equality.
  for (size_t i = 0; i < planar.size(); ++i) planar[i] = static_cast<float>((int(i * 7919) % 16777216 - 8388608)) / 8388608.0f;
  std::vector<uint8_t> packed(Smpte302mSize(8, 480));
  int counter = 0;
  ASSERT_EQ(PackSmpte302m(counter, planar.data(), 480, 8, 480, packed.data()), packed.size());
  std::vector<float> out(8 * 480);
  ASSERT_EQ(UnpackSmpte302m(packed.data(), packed.size(), out.data(), 480), 480);
  EXPECT_EQ(out, planar);
}

// --- The decoded-audio sink ------------------------------------------------

struct BlockRecorder final : PlanarBlockTarget {
  // Turns planar blocks into interleaved frames and appends them, so a test can read the output of
  // several calls as one run.
  void FeedBlock(const float* b, size_t stride, int frames, int channels) override {
    for (int i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) out.push_back(b[c * stride + i]);
    }
    // The parameter hides the member of the same name, hence this->.
    this->channels = channels;
  }
  std::vector<float> out;  // interleaved
  int channels = 0;
};

TEST(DecodedAudioSink, HoldsBackFadesOverAGapAndFadesIn) {
  DecodedAudioSink sink;
  // Two channels and a fade of 4 frames. The sink keeps back as many frames as a fade needs,
  // because a loss becomes known only after the audio before it has arrived.
  sink.Setup(2, 4);
  BlockRecorder rec;
  const std::vector<float> ones(2 * 6, 1.0f);  // planar, stride 6
  sink.Write(ones.data(), 6, 2, 6, rec);
  EXPECT_EQ(rec.out, std::vector<float>(4, 1.0f));  // 2 frames out, 4 held
  EXPECT_EQ(sink.Held(), 4);
  // The 4 held frames leave as the fade-out, at 0.75, 0.5, 0.25 and 0, followed by the 2 silent
  // frames asked for. That makes 6 stereo frames, or 12 values.
  sink.InsertGap(2, rec);
  const std::vector<float> gap = {0.75f, 0.75f, 0.5f, 0.5f, 0.25f, 0.25f, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<float>(rec.out.begin() + 4, rec.out.end()), gap);
  rec.out.clear();
  sink.Write(ones.data(), 6, 2, 6, rec);
  sink.InsertGap(0, rec);  // see what was held: the fade-in
  EXPECT_EQ(rec.out[0], 0.25f);
  EXPECT_EQ(rec.out[2], 0.5f);
  // The second write fades in at 0.25, 0.5, 0.75 and then 1. Two frames leave at once, and the
  // third is the first of the held ones, so the fade-out scales it again: 0.75 x 0.75 = 0.5625.
  EXPECT_EQ(rec.out[4], 0.75f * 0.75f);  // the third fade-in step, in the fade-out
}

TEST(DecodedAudioSink, MonoIsDoubledAndMissingChannelsAreSilent) {
  DecodedAudioSink sink;
  // With a fade of 1 frame, the second of the two mono frames stays held, so a single 4-channel
  // frame comes out.
  sink.Setup(4, 1);
  BlockRecorder rec;
  const float mono[2] = {0.5f, 0.25f};
  sink.Write(mono, 2, 1, 2, rec);
  EXPECT_EQ(rec.channels, 4);
  EXPECT_EQ(rec.out, (std::vector<float>{0.5f, 0.5f, 0, 0}));
}

// --- The stream --------------------------------------------------------------

struct StreamRig {
  StreamRig() { playout.hostRate.store(48000.0); }
  std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  // Declared last because it is built on references to the ring and the playout state, which must
  // exist before it and outlive it.
  ReceiveStream stream{*ring, playout};
};

Bytes Pcm302m(int channels, int frames, float value) {
  std::vector<float> planar(static_cast<size_t>(channels) * frames, value);
  Bytes out(Smpte302mSize(channels, frames));
  int counter = 0;
  PackSmpte302m(counter, planar.data(), static_cast<size_t>(frames), channels, frames, out.data());
  return out;
}

TEST(ReceiveStreamPcm, AdvancesThePtsAndBridgesAGapWithFadeAndSilence) {
  StreamRig rig;
  const Bytes unit = Pcm302m(8, 480, 0.5f);
  rig.stream.TakePes(kTrackPcm, unit.data(), unit.size(), 1000);
  // 480 frames at 48000 Hz last 10 ms, or 900 ticks: 1000 + 900.
  EXPECT_EQ(rig.stream.ExpectedPts(), 1900);
  EXPECT_EQ(rig.stream.Rate(), 48000);
  EXPECT_EQ(rig.stream.Sink().Channels(), 8);
  EXPECT_TRUE(rig.stream.TakeHasAudio());
  // Asking clears the flag, so a second call without new audio says no.
  EXPECT_FALSE(rig.stream.TakeHasAudio());
  rig.stream.TakePes(kTrackPcm, unit.data(), unit.size(), 1900);
  const uint64_t before = rig.ring->WritePos();
  rig.stream.BridgeGap(2800 + 1800);  // 20 ms after the expected PTS
  // The write position counts frames: 240 held ones leave as the fade-out (5 ms), then 1800 ticks
  // of silence, which is 20 ms or 960 frames.
  EXPECT_EQ(rig.ring->WritePos() - before, 240u + 960u);
  EXPECT_EQ(rig.playout.dropouts.load(), 1);
}

TEST(ReceiveStreamPcm, GapsBeyondOneSecondOrBackwardsInsertNoSilence) {
  struct Case {
    // The first field is the PTS of the one unit sent, so the stream then expects 900 ticks more.
    // In the first case that is 2^33 - 900, and a PTS of 900 lies 1800 ticks later once the 33-bit
    // counter has wrapped.
    int64_t expected, pts;
    uint64_t silence;
  };
  const Case cases[] = {
      {(int64_t{1} << 33) - 900 - 900, 900, 960},  // wrapped: 1800 ticks
      {900, 900 + 900 + 90001, 0},                 // above 1 s
      {90000, 900, 0},                             // went back
      {900, -1, 0},                                // no PTS
  };
  for (const Case& c : cases) {
    StreamRig rig;
    const Bytes unit = Pcm302m(2, 480, 0.5f);
    rig.stream.TakePes(kTrackPcm, unit.data(), unit.size(), c.expected);
    const uint64_t before = rig.ring->WritePos();
    rig.stream.BridgeGap(c.pts);
    // Even where no silence is inserted, the 240 held frames are faded out and the dropout is
    // counted.
    EXPECT_EQ(rig.ring->WritePos() - before, 240u + c.silence) << c.pts;
    EXPECT_EQ(rig.playout.dropouts.load(), 1);
  }
}

TEST(ReceiveStreamPcm, AGapBeforeAnyAudioCountsNothing) {
  StreamRig rig;
  rig.stream.BridgeGap(1000);
  EXPECT_EQ(rig.playout.dropouts.load(), 0);
  EXPECT_EQ(rig.ring->WritePos(), 0u);
}

TEST(ReceiveStreamPcm, NothingReachesTheRingBeforeTheHostHasARate) {
  StreamRig rig;
  rig.playout.hostRate.store(0.0);
  const Bytes unit = Pcm302m(2, 480, 0.5f);
  for (int i = 0; i < 3; ++i) rig.stream.TakePes(kTrackPcm, unit.data(), unit.size(), -1);
  EXPECT_EQ(rig.ring->WritePos(), 0u);
  // Arriving audio is reported even though none of it could be stored.
  EXPECT_TRUE(rig.stream.TakeHasAudio());
}

// ADTS frames of a 997 Hz tone from the real encoder.
std::vector<Bytes> AacFrames(int rate, int channels, int units) {
  std::string reason;
  auto encoder = MakeAacEncoder(rate, channels, 128, reason);
  EXPECT_TRUE(encoder) << reason;
  std::vector<Bytes> frames;
  const auto tone = osmivane::test::MakeTone(channels, static_cast<size_t>(1024) * (units + 2), rate, 997, 0.5);
  // Feeds two units more than asked for to make up for the encoder's delay. The number of frames
  // returned is up to the encoder, so callers use the vector's size.
  encoder->Encode(tone.data(), 1024 * (units + 2), [&](const uint8_t* d, size_t n) {
    Bytes f(kAdtsHeaderSize + n);
    WriteAdtsHeader(f.data(), rate, channels, n);
    std::copy(d, d + n, f.begin() + kAdtsHeaderSize);
    frames.push_back(std::move(f));
  });
  return frames;
}

TEST(ReceiveStreamAac, DecodesIntoTheRingAndAdvancesThePtsPerUnit) {
  struct Case {
    int rate, channels, fade;
    int64_t step;
  };
  // A unit lasts 1024 x 90000 / rate ticks: 1920 at 48000 Hz, and 2089.8 cut to 2089 at 44100 Hz.
  // The fade is 5 ms, where 220.5 frames become 220.
  for (const Case& c : {Case{48000, 2, 240, 1920}, Case{44100, 1, 220, 2089}}) {
    StreamRig rig;
    const auto frames = AacFrames(c.rate, c.channels, 20);
    ASSERT_GE(frames.size(), 10u);
    // Just the first unit has a PTS; for the rest the stream must add up the steps itself.
    for (size_t i = 0; i < frames.size(); ++i) rig.stream.TakePes(kTrackAac, frames[i].data(), frames[i].size(), i == 0 ? 0 : -1);
    EXPECT_EQ(rig.stream.Rate(), c.rate);
    EXPECT_EQ(rig.stream.Sink().FadeLength(), c.fade);
    EXPECT_EQ(rig.stream.ExpectedPts(), c.step * static_cast<int64_t>(frames.size()));
    // The ring runs at the host's 48000 Hz, so 44100 Hz units grow when resampled. Two units are
    // allowed for what is still held or delayed.
    EXPECT_GT(rig.ring->WritePos(), 1024u * (frames.size() - 2) * 48000 / c.rate);
    EXPECT_TRUE(rig.stream.DecoderError().empty());
  }
}

TEST(ReceiveStreamAac, AfterAGapTheFirstUnitIsReplacedBySilence) {
  StreamRig rig;
  const auto frames = AacFrames(48000, 2, 10);
  rig.stream.TakePes(kTrackAac, frames[0].data(), frames[0].size(), 0);
  rig.stream.BridgeGap(1920 + 1800);
  const uint64_t before = rig.ring->WritePos();
  rig.stream.TakePes(kTrackAac, frames[1].data(), frames[1].size(), 1920 + 1800);
  // The whole unit arrives at once. Passed through the sink as normal audio, 240 of its 1024
  // frames would have been held back and 784 written.
  EXPECT_EQ(rig.ring->WritePos() - before, 1024u);
  EXPECT_EQ(rig.playout.dropouts.load(), 1);
}

std::unique_ptr<AacDecoder> NoDecoder(int, int, int, int, std::string& reason) {
  reason = "No AAC decoder here.";
  return nullptr;
}

TEST(ReceiveStreamAac, UnplayableStreamsKeepTheirReasonUntilReset) {
  struct Case {
    int samplingIndex, channels;
    ReceiveStream::DecoderFactory factory;
    const char* error;
  };
  // The first case fails in the factory, whose reason must come through unchanged. The second
  // fails on the header's channel count of 0.
  const Case cases[] = {
      {3, 2, NoDecoder, "No AAC decoder here."},
      {3, 0, nullptr, "This AAC stream does not say how many channels it has."},
  };
  for (const Case& c : cases) {
    auto ring = std::make_unique<AudioRing>();
    PlayoutState playout;
    playout.hostRate.store(48000.0);
    ReceiveStream stream(*ring, playout, c.factory);
    const Bytes f = osmivane::test::AdtsFrameBytes(c.samplingIndex, c.channels, 50);
    stream.TakePes(kTrackAac, f.data(), f.size(), 0);
    EXPECT_EQ(stream.DecoderError(), c.error);
    EXPECT_EQ(stream.Rate(), 0);
    stream.Reset();
    EXPECT_TRUE(stream.DecoderError().empty());
  }
}

}  // namespace
}  // namespace osmivane::srt
