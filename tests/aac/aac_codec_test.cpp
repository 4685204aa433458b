/*
 * Checks the AAC encoder and decoder by their failure texts, by how many units or frames they
 * give, and by what a tone sounds like after both. PCM goes through EncodeAll into Units, and
 * those units through DecodeAll or DecodeRange into Pcm; both collectors hand the codec a sink
 * that appends to them. Encoder and decoder carry state from call to call, so the order of calls
 * matters, and several cases feed the same object again to see that it still works. Failures are
 * forced with an AacFault passed to the factory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/aac/aac_decode_transform.h"
#include "tests/support/spectrum.h"
#include "tests/support/tone.h"
#include "transport/srt/codec/aac_decoder.h"
#include "transport/srt/codec/aac_encoder.h"

namespace osmivane::srt {
namespace {

using platform::AacFault;
using osmivane::test::MeasureTone;
using osmivane::test::MakeTone;

// The audio object type number of AAC LC, as MPEG-4 assigns it and AudioSpecificConfig packs it.
constexpr int kAacLc = 2;
// Power of a decoded tone against everything more than 150 Hz away from it.
// AAC's noise sits next to the tone (a waveform SNR reads only 10..30 dB);
// measured here at 69..93 dB for every layout.
constexpr double kAacSpectralSnrFloorDb = 50.0;

struct Units {
  std::vector<std::vector<uint8_t>> list;
  // The sink holds a pointer to this object, so it may be used only while the object lives and
  // stays in place. Callers take a new sink for each codec call.
  AacFrameSink Sink() {
    return [this](const uint8_t* d, size_t n) { list.emplace_back(d, d + n); };
  }
};

// Interleaved samples from one or more Decode calls. The last channel count applies to the whole
// buffer, so one Pcm should collect a single layout.
struct Pcm {
  std::vector<float> samples;
  int channels = 0;
  AacPcmSink Sink() {
    return [this](const float* d, int c, int n) {
      channels = c;
      samples.insert(samples.end(), d, d + static_cast<size_t>(c) * n);
    };
  }
  // Until something is decoded, channels is 0; the test avoids dividing by it and gives 0 frames.
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Encodes `pcm` in calls of `chunk` frames.
Units EncodeAll(AacEncoder& enc, const std::vector<float>& pcm, int channels, int chunk) {
  // The encoder is not drained at the end: frames that do not fill a unit stay inside it and count
  // towards the next call on the same encoder.
  Units units;
  const int frames = static_cast<int>(pcm.size() / channels);
  for (int f = 0; f < frames; f += chunk) {
    // The last call takes what is left: 2047 frames in chunks of 480 make four full calls and one
    // of 127.
    enc.Encode(pcm.data() + static_cast<size_t>(f) * channels, std::min(chunk, frames - f), units.Sink());
  }
  return units;
}

Pcm DecodeAll(AacDecoder& dec, const Units& units) {
  Pcm pcm;
  // Decode's return value is dropped here, so a refused unit shows only as missing frames.
  for (const auto& u : units.list) dec.Decode(u.data(), u.size(), pcm.Sink());
  return pcm;
}

// --- Failure texts -------------------------------------------------------

TEST(AacFactories, ChannelConfigurationOutsideOneToSevenIsRefusedBeforeThePlatform) {
  // 0 and 8 lie just outside the accepted range; 15 is the largest value the four-bit field can
  // hold.
  for (int config : {0, 8, 15}) {
    std::string reason;
    // A forced platform fault would change the text if the platform were reached.
    EXPECT_EQ(MakeAacDecoder(kAacLc, 3, 48000, config, reason, AacFault::kStartup), nullptr);
    EXPECT_EQ(reason, "This AAC stream does not say how many channels it has.") << config;
  }
}

TEST(AacFactories, EachPlatformFailureHasItsText) {
  struct Case {
    bool encoder;
    AacFault fault;
    const char* text;
  };
  const Case cases[] = {
      {true, AacFault::kStartup, "The system's FFmpeg AAC codec library could not start, so there is no AAC encoder."},
      {true, AacFault::kUnavailable,
       "The system's FFmpeg AAC encoder is not available on this computer (reinstall the system's libavcodec package)."},
      {true, AacFault::kRefused, "The system's FFmpeg AAC encoder refused 48000 Hz, 2 channel(s), 192 kbps."},
      {false, AacFault::kStartup, "The system's FFmpeg AAC codec library could not start, so there is no AAC decoder."},
      {false, AacFault::kUnavailable,
       "The system's FFmpeg AAC decoder is not available on this computer (reinstall the system's libavcodec package)."},
      {false, AacFault::kRefused, "The system's FFmpeg AAC decoder refused 48000 Hz, 8 channel(s)."},
  };
  for (const Case& c : cases) {
    std::string reason;
    // Both configurations open when no fault is forced, so the null result comes from the fault
    // alone. Configuration 7 means eight channels, which is why the decoder's text says 8.
    const bool made = c.encoder ? MakeAacEncoder(48000, 2, 192, reason, c.fault) != nullptr
                                : MakeAacDecoder(kAacLc, 3, 48000, 7, reason, c.fault) != nullptr;
    EXPECT_FALSE(made);
    EXPECT_EQ(reason, c.text);
  }
}

TEST(AacFactories, ConfigurationsTheCodecCannotTakeAreRefusedWithTheirNumbers) {
  // One string serves all four calls, so each refusal must replace the text of the one before.
  std::string reason;
  EXPECT_EQ(MakeAacEncoder(12345, 2, 128, reason), nullptr);
  EXPECT_EQ(reason, "The system's FFmpeg AAC encoder refused 12345 Hz, 2 channel(s), 128 kbps.");
  EXPECT_EQ(MakeAacEncoder(48000, 9, 128, reason), nullptr);
  EXPECT_EQ(reason, "The system's FFmpeg AAC encoder refused 48000 Hz, 9 channel(s), 128 kbps.");
  EXPECT_EQ(MakeAacEncoder(48000, 2, 0, reason), nullptr);
  EXPECT_EQ(reason, "The system's FFmpeg AAC encoder refused 48000 Hz, 2 channel(s), 0 kbps.");
  // Object type 0 is no audio object type at all.
  EXPECT_EQ(MakeAacDecoder(0, 3, 48000, 2, reason), nullptr);
  EXPECT_EQ(reason, "The system's FFmpeg AAC decoder refused 48000 Hz, 2 channel(s).");
}

TEST(AacFactories, SenderConfigurationsOpen) {
  for (int rate : {44100, 48000}) {
    for (int channels : {1, 2}) {
      for (int kbps : {96, 128, 160, 192}) {
        std::string reason;
        EXPECT_NE(MakeAacEncoder(rate, channels, kbps, reason), nullptr) << rate << " " << channels << " " << kbps;
        EXPECT_EQ(reason, "");
      }
    }
  }
}

TEST(AacFactories, AudioSpecificConfigCarriesTheAdtsFields) {
  // Five bits of object type, four of sampling index, four of channel configuration, then three
  // zero bits: 2 << 11 | 3 << 7 | 2 << 3 is 0x1190. The mask 0x78 below picks out the channel
  // field.
  EXPECT_EQ(platform::AudioSpecificConfig(kAacLc, 3, 2), 0x1190);
  EXPECT_EQ(platform::AudioSpecificConfig(kAacLc, 4, 2), 0x1210);
  EXPECT_EQ(platform::AudioSpecificConfig(kAacLc, 3, 7) & 0x78, 7 << 3);  // 7 stays 7
}

// --- Encoding ------------------------------------------------------------

TEST(AacEncoder, UnitsLeaveAfterPrimingWhateverTheCallSize) {
  // Sizes below, equal to and above the 1024-frame unit; 441 and 480 do not divide it, so units
  // end in the middle of a call.
  for (int chunk : {1, 441, 480, 1024, 5000}) {
    std::string reason;
    auto enc = MakeAacEncoder(48000, 2, 128, reason);
    ASSERT_NE(enc, nullptr);
    Units units;
    std::vector<float> pcm = MakeTone(2, 2047, 48000, 1000, 0.5);
    units = EncodeAll(*enc, pcm, 2, chunk);
    EXPECT_EQ(units.list.size(), 0u) << "chunk " << chunk;
    const float one[2] = {0, 0};
    enc->Encode(one, 1, units.Sink());  // frame 2048 completes the second unit
    EXPECT_EQ(units.list.size(), 1u) << "chunk " << chunk;
    // 3072 frames: once primed, each 1024 give one unit. With chunk 5000 all three must leave in a
    // single call.
    std::vector<float> more(1024 * 2 * 3, 0.0f);
    Units rest = EncodeAll(*enc, more, 2, chunk);
    EXPECT_EQ(rest.list.size(), 3u) << "chunk " << chunk;
  }
}

TEST(AacEncoder, ZeroFramesDoNothing) {
  std::string reason;
  auto enc = MakeAacEncoder(48000, 1, 96, reason);
  Units units;
  // The null pointer shows that a count of zero or less returns before the samples are read.
  enc->Encode(nullptr, 0, units.Sink());
  enc->Encode(nullptr, -5, units.Sink());
  EXPECT_TRUE(units.list.empty());
}

// --- Round trip ------------------------------------------------------------

struct RoundTrip {
  int rate;
  int channels;
  int kbps;
  // Must agree with the rate: index 3 stands for 48000 Hz and 4 for 44100 Hz.
  int samplingIndex;
  int config;
};

class AacRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(AacRoundTrip, ToneComesBackAtItsFrequencyAndLevel) {
  const RoundTrip p = GetParam();
  std::string reason;
  auto enc = MakeAacEncoder(p.rate, p.channels, p.kbps, reason);
  ASSERT_NE(enc, nullptr) << reason;
  auto dec = MakeAacDecoder(kAacLc, p.samplingIndex, p.rate, p.config, reason);
  ASSERT_NE(dec, nullptr) << reason;
  const size_t frames = static_cast<size_t>(p.rate);  // one second
  const auto tone = MakeTone(p.channels, frames, p.rate, 997, 0.5);
  Pcm out = DecodeAll(*dec, EncodeAll(*enc, tone, p.channels, 480));
  ASSERT_EQ(out.channels, p.channels);
  // At 48000 Hz, 46 whole blocks less the priming one give 45 units, or 46080 frames, well above
  // this bound.
  ASSERT_GT(out.Frames(), frames / 2);
  for (int c = 0; c < p.channels; ++c) {
    const auto s = MeasureTone(out.samples, out.channels, c, 8192, 16384, p.rate, 997);
    if (p.config == 7 && c == 3) {  // the low-frequency channel keeps only the bass
      EXPECT_LT(s.toneDb, -60.0);
      continue;
    }
    EXPECT_NEAR(s.peakHz, 997, 5) << "channel " << c;
    // 20 * log10(0.5) is -6.02 dB; the tolerance allows amplitudes of about 0.45 to 0.56.
    EXPECT_NEAR(s.toneDb, -6.02, 1.0) << "channel " << c;  // amplitude 0.5
    EXPECT_GT(s.outsideDb, kAacSpectralSnrFloorDb) << "channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(SenderAndWiderLayouts, AacRoundTrip,
                         ::testing::Values(RoundTrip{48000, 2, 192, 3, 2}, RoundTrip{48000, 1, 96, 3, 1},
                                           RoundTrip{44100, 2, 128, 4, 2},
                                           // 8 channels travel as configuration 7
                                           RoundTrip{48000, 8, 192, 3, 7}));

TEST(AacEncoder, NonFiniteSamplesAreEncodedAsSilence) {
  std::string reason;
  auto enc = MakeAacEncoder(48000, 2, 128, reason);
  auto dec = MakeAacDecoder(kAacLc, 3, 48000, 2, reason);
  std::vector<float> bad(48000 * 2);
  for (size_t i = 0; i < bad.size(); ++i) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // Three values over two interleaved channels: the pattern shifts with each frame, so both
    // channels receive all three.
    bad[i] = values[i % 3];
  }
  Pcm out = DecodeAll(*dec, EncodeAll(*enc, bad, 2, 480));
  ASSERT_GT(out.Frames(), 0u);
  float peak = 0;
  for (float v : out.samples) {
    // Checked before the maximum, because std::max(peak, NaN) gives peak and would hide a NaN.
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_LT(peak, 1e-3f);
}

// --- Decoding -------------------------------------------------------------

class AacDecoderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    auto enc = MakeAacEncoder(48000, 2, 128, reason);
    units = EncodeAll(*enc, MakeTone(2, 48000, 48000, 997, 0.5), 2, 1024);
    decoder = MakeAacDecoder(kAacLc, 3, 48000, 2, reason);
    ASSERT_NE(decoder, nullptr);
    // 48000 frames give 45 units. DecodeRange indexes without a bounds check and the cases go up
    // to unit 30, so a short list has to stop here.
    ASSERT_GE(units.list.size(), 40u);
  }
  // Decodes units [from, to) and gives the frames that came out.
  size_t DecodeRange(size_t from, size_t to) {
    Pcm pcm;
    for (size_t i = from; i < to; ++i) decoder->Decode(units.list[i].data(), units.list[i].size(), pcm.Sink());
    return pcm.Frames();
  }
  Units units;
  std::unique_ptr<AacDecoder> decoder;
};

// Holds from the very first unit: the decoder keeps no priming delay of its own.
TEST_F(AacDecoderFixture, EachUnitGives1024Frames) { EXPECT_EQ(DecodeRange(0, 10), 10u * 1024); }

TEST_F(AacDecoderFixture, AnEmptyUnitIsRefusedAndDecodingGoesOn) {
  DecodeRange(0, 5);
  Pcm pcm;
  const uint8_t byte = 0;
  // A negative result means refused, whether or not the pointer is null. The full count from the
  // following units shows that the refusal cost no later output.
  EXPECT_LT(decoder->Decode(&byte, 0, pcm.Sink()), 0);
  EXPECT_LT(decoder->Decode(nullptr, 0, pcm.Sink()), 0);
  EXPECT_EQ(pcm.Frames(), 0u);
  EXPECT_EQ(DecodeRange(5, 15), 10u * 1024);
}

TEST_F(AacDecoderFixture, CorruptUnitsGiveNothingAndDecodingGoesOn) {
  DecodeRange(0, 5);
  Pcm pcm;
  std::vector<uint8_t> junk(300);
  // A fixed pattern, the same in every run; 37 is odd, so the first 256 bytes take each value
  // once.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
  decoder->Decode(junk.data(), junk.size(), pcm.Sink());
  const uint8_t shortUnit[1] = {0xFF};
  decoder->Decode(shortUnit, 1, pcm.Sink());
  EXPECT_LE(pcm.Frames(), 2u * 1024);  // a unit may decode as noise, never more
  EXPECT_EQ(DecodeRange(5, 15), 10u * 1024);
}

TEST_F(AacDecoderFixture, FlushThenDecodingGoesOn) {
  DecodeRange(0, 5);
  decoder->Flush();
  // Jumps from unit 5 to unit 20 as after a gap; the first unit after the flush must also give its
  // full 1024 frames.
  EXPECT_EQ(DecodeRange(20, 30), 10u * 1024);
}

}  // namespace
}  // namespace osmivane::srt
