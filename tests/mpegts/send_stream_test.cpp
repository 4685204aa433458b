/*
 * Feeds sine blocks to the sending stream and takes apart the datagrams it hands to a capturing
 * sink. The order is fixed: Configure sets the format and can refuse with a reason, Begin starts a
 * connection, and WriteBlock then turns 10 ms blocks into messages. The checks parse packets,
 * tables, clocks and payloads with separate test readers, so an error in the muxer is not mirrored
 * by its own code. Timing is in 90 kHz ticks.
 */
#include "transport/srt/srt_send_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mpegts/smpte302m_reader.h"
#include "tests/mpegts/ts_reader.h"
#include "transport/srt/ts/ts_constants.h"

namespace osmivane::srt {
namespace {

using osmivane::test::CollectPes;
using osmivane::test::MessageCapture;
using osmivane::test::Packet;
using osmivane::test::ReadHeader;
using osmivane::test::ReadPts;
using osmivane::test::SectionCrcOk;
using osmivane::test::SectionOf;
using osmivane::test::Unpack302m;

// Feeds `seconds` of a tone (channel c at phase c) in 10 ms blocks.
void Feed(SrtSendStream& s, MessageCapture& sink, int rate, int channels, double seconds) {
  // 480 frames at 48000 Hz. The channel stride of 1920 leaves room for rates up to 192000 Hz.
  const int frames = rate / 100;
  std::vector<float> block(8 * 1920);
  const int blocks = static_cast<int>(seconds * 100);
  for (int b = 0; b < blocks; ++b) {
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) {
        // Counting b * frames + i keeps the sine continuous across blocks. The phase offset of c
        // radians makes the channels differ, which the channel-order checks rely on.
        block[c * 1920 + i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * 997 * (b * frames + i) / rate + c));
      }
    }
    s.WriteBlock(block.data(), 1920, frames, sink);
  }
}

SrtStreamFormat Format(bool pcm, int channels, int outputRate = 48000) {
  SrtStreamFormat f;
  f.pcm = pcm;
  f.channels = channels;
  f.outputRate = outputRate;
  f.serviceName = "Stage Left";
  return f;
}

struct StreamCase {
  const char* name;
  bool pcm;
  int channels;
  int inputRate;
  int outputRate;
  // Frames per unit x 90000 / output rate: 480 frames of 302M at 48000 Hz give 900, and 1024
  // frames of AAC give 1920.
  uint64_t ticksPerUnit;  // PTS step between access units
};

class SendStreamChecks : public ::testing::TestWithParam<StreamCase> {};

// Reads the whole stream packet by packet, independently of the muxer, and
// checks what a receiver relies on.
TEST_P(SendStreamChecks, StreamIsWellFormed) {
  const StreamCase c = GetParam();
  SrtSendStream s;
  std::string reason;
  ASSERT_TRUE(s.Configure(Format(c.pcm, c.channels, c.outputRate), c.inputRate, reason)) << reason;
  s.Begin();
  MessageCapture sink;
  Feed(s, sink, c.inputRate, c.channels, 3.0);
  ASSERT_GT(sink.messages.size(), 10u);
  for (const auto& m : sink.messages) {
    ASSERT_EQ(m.size() % kTsPacketSize, 0u);
    ASSERT_GE(m.size(), kTsPacketSize);
    ASSERT_LE(m.size(), kSrtPayloadSize);
  }

  const std::vector<Packet> packets = sink.Packets();
  std::map<int, int> lastCc;
  // -1 means not seen yet, which lets the checks below demand that tables and a PCR come before or
  // with the first PES.
  int64_t lastTables = -1, lastPcr = -1, lastPts = -1;
  size_t pesCount = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const Packet& p = packets[i];
    ASSERT_EQ(p[0], 0x47);
    const auto h = ReadHeader(p);
    ASSERT_TRUE(h.pid == kTsPatPid || h.pid == kTsPmtPid || h.pid == kTsSdtPid || h.pid == kTsAudioPid)
        << "pid " << h.pid;
    // Continuity: every packet carries payload, so each PID counts 0, 1, 2 ... mod 16.
    const int expected = lastCc.count(h.pid) ? (lastCc[h.pid] + 1) % 16 : 0;
    ASSERT_EQ(h.cc, expected) << "packet " << i << " pid " << h.pid;
    lastCc[h.pid] = h.cc;
    // A table section fits in one packet, so every table packet starts a unit and its CRC can be
    // checked without joining packets.
    if (h.pid != kTsAudioPid) {
      ASSERT_TRUE(h.unitStart);
      ASSERT_TRUE(SectionCrcOk(SectionOf(p))) << "packet " << i;
      continue;
    }
    // Later packets of a PES carry no timestamp; their continuity has been checked above.
    if (!h.unitStart) continue;
    // The tables (PAT, PMT, SDT in a row) come back within 100 ms of stream time.
    const uint64_t pts = ReadPts(p.data() + h.payloadOffset + 9);
    // Taking off the fixed lead gives stream time, which starts at 0.
    const int64_t t = static_cast<int64_t>(pts - kPtsOffset);
    // Looks back from a PES start: if the packet three places earlier is a PAT, the PMT and SDT
    // must fill the two places between.
    if (i >= 3 && ReadHeader(packets[i - 3]).pid == kTsPatPid) {
      ASSERT_EQ(ReadHeader(packets[i - 2]).pid, kTsPmtPid);
      ASSERT_EQ(ReadHeader(packets[i - 1]).pid, kTsSdtPid);
      if (lastTables >= 0) {
        // Tables go out just before a PES, so they can be late by up to one unit beyond the
        // interval.
        ASSERT_LE(t - lastTables, static_cast<int64_t>(kTableInterval + c.ticksPerUnit));
      }
      lastTables = t;
    }
    ASSERT_GE(lastTables, 0) << "a PES before the first tables";
    if (h.hasPcr) {
      ASSERT_EQ(static_cast<int64_t>(h.pcrBase), t) << "the PTS leads the PCR by 100 ms";
      lastPcr = t;
    }
    ASSERT_GE(lastPcr, 0) << "the first PES carries a PCR";
    if (lastPts >= 0) {
      // A step that is not a whole number of ticks varies by one: at 44100 Hz it is 2089.8, so
      // 2089 and 2090 both occur.
      ASSERT_NEAR(static_cast<double>(pts - lastPts), static_cast<double>(c.ticksPerUnit), 1.0);
    }
    lastPts = static_cast<int64_t>(pts);
    ++pesCount;
  }
  // The 40 ms PCR repetition check of broadcast analysers.
  EXPECT_GT(osmivane::test::PcrBases(packets, kTsAudioPid).size(), 50u);
  EXPECT_LE(osmivane::test::LargestPcrGap(packets, kTsAudioPid), kPcrInterval);
  // Three seconds, less the encoder's priming.
  const double expectedUnits = 3.0 * 90000 / c.ticksPerUnit;
  // For AAC at 48000 Hz, 270000 / 1920 is about 140.6, so 135 to 141 units pass.
  EXPECT_GT(pesCount, expectedUnits - 6);
  EXPECT_LE(pesCount, expectedUnits + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SendStreamChecks,
    ::testing::Values(StreamCase{"Pcm2", true, 2, 48000, 48000, 900}, StreamCase{"Pcm8", true, 8, 48000, 48000, 900},
                      StreamCase{"Pcm44k1", true, 2, 44100, 48000, 900},
                      StreamCase{"Aac48k", false, 2, 48000, 48000, 1920},
                      StreamCase{"Aac44k1", false, 1, 44100, 44100, 2089},  // 1024 x 90000 / 44100
                      StreamCase{"Aac96kIn", false, 2, 96000, 48000, 1920}),
    [](const auto& info) { return std::string(info.param.name); });

// Every send block's packets leave with it, in messages of up to seven whole
// packets: on silence an AAC frame fills one packet, and a datagram that
// waited for seven would hold back about 150 ms of audio.
TEST(SendStreamDatagrams, EachBlockSendsEveryPacketItMadeAtOnce) {
  const struct {
    const char* name;
    bool pcm;
    float level;
    // An AAC unit needs 1024 frames and a block brings 480, so two blocks in a row may complete
    // none, but the third must.
    int longestSilentBlocks;  // most 10 ms blocks in a row that send nothing
  } cases[] = {{"AAC silence", false, 0.0f, 2}, {"AAC tone", false, 0.5f, 2}, {"302M silence", true, 0.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SrtSendStream s;
    std::string reason;
    ASSERT_TRUE(s.Configure(Format(c.pcm, 2), 48000, reason)) << reason;
    s.Begin();
    MessageCapture sink;
    std::vector<float> block(8 * 1920);
    int silentRun = 0, longestRun = 0;
    for (int b = 0; b < 300; ++b) {
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
          block[ch * 1920 + i] = c.level * static_cast<float>(std::sin(2 * std::numbers::pi * 997 * (b * 480 + i) / 48000.0));
      const size_t before = sink.messages.size();
      s.WriteBlock(block.data(), 1920, 480, sink);
      // A partly filled datagram must not wait for the next block.
      EXPECT_EQ(s.datagramFill, 0u) << "block " << b << " left packets waiting";
      silentRun = sink.messages.size() == before ? silentRun + 1 : 0;
      if (b >= 10) longestRun = std::max(longestRun, silentRun);  // after the encoder's priming
    }
    EXPECT_LE(longestRun, c.longestSilentBlocks);
    for (const auto& m : sink.messages) {
      ASSERT_EQ(m.size() % kTsPacketSize, 0u);
      ASSERT_LE(m.size(), kSrtPayloadSize);
    }
  }
}

// The 302M payloads of every PES, unpacked.
std::vector<osmivane::test::Unpacked302m> PcmUnits(const MessageCapture& sink) {
  std::vector<osmivane::test::Unpacked302m> out;
  for (const auto& pes : CollectPes(sink.Packets(), kTsAudioPid)) {
    // The PES header takes 14 bytes here: 9 fixed ones and 5 for the PTS.
    out.push_back(Unpack302m(pes.data() + 14, pes.size() - 14));
  }
  return out;
}

TEST(SendStreamPcm, OddChannelCountsRepeatTheFirstChannel) {
  struct Case {
    int channels;
    int pcmChannels;
  };
  // 302M carries channels in pairs, so an odd count gains one more.
  for (const Case c : {Case{1, 2}, Case{3, 4}, Case{5, 6}, Case{7, 8}}) {
    SrtSendStream s;
    std::string reason;
    ASSERT_TRUE(s.Configure(Format(true, c.channels), 48000, reason));
    s.Begin();
    MessageCapture sink;
    Feed(s, sink, 48000, c.channels, 0.2);
    const auto units = PcmUnits(sink);
    ASSERT_GE(units.size(), 10u);
    for (const auto& u : units) {
      ASSERT_EQ(u.channels, c.pcmChannels);
      for (size_t f = 0; f < u.samples.size() / u.channels; ++f) {
        const int32_t* frame = u.samples.data() + f * u.channels;
        ASSERT_EQ(frame[c.pcmChannels - 1], frame[0]) << c.channels << " channels, frame " << f;
        // With one channel, the second is itself the copy, so the two are equal by design.
        if (c.channels > 1) {
          ASSERT_NE(frame[1], frame[0]);
        }
      }
    }
  }
}

TEST(SendStreamPcm, ANewConnectionRestartsTheStreamButNotTheAes3Counter) {
  SrtSendStream s;
  std::string reason;
  ASSERT_TRUE(s.Configure(Format(true, 2), 48000, reason));
  s.Begin();
  MessageCapture first;
  Feed(s, first, 48000, 2, 0.05);  // five 302M units: 2400 frames
  // Begin alone starts the new connection; the format from Configure stays in force.
  s.Begin();
  MessageCapture second;
  Feed(s, second, 48000, 2, 0.05);
  const auto packets = second.Packets();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(ReadHeader(packets[0]).pid, kTsPatPid);
  EXPECT_EQ(ReadHeader(packets[0]).cc, 0);
  // The three tables come first, so the packet at index 3 starts the first PES, with its clock
  // back at zero.
  const auto h = ReadHeader(packets[3]);
  EXPECT_TRUE(h.hasPcr);
  EXPECT_EQ(h.pcrBase, 0u);
  // 2400 frames were packed before: 2400 mod 192 = 96, so the next block
  // start is the 97th frame of the new connection's first unit.
  const auto units = PcmUnits(second);
  ASSERT_FALSE(units.empty());
  for (size_t f = 0; f < units[0].blockStart.size(); ++f) {
    // True at f = 96, since 2496 = 13 x 192, and again at f = 288.
    EXPECT_EQ(units[0].blockStart[f], (f + 2400) % 192 == 0) << f;
  }
}

TEST(SendStreamConfigure, RefusesInputRatesThatCannotBeResampled) {
  // 999 and 384001 lie just outside the accepted range.
  for (int rate : {0, -48000, 999, 384001}) {
    SrtSendStream s;
    std::string reason;
    EXPECT_FALSE(s.Configure(Format(true, 2), rate, reason)) << rate;
    EXPECT_EQ(reason, "The sample rate of " + std::to_string(rate) + " Hz cannot be sent (1000 to 384000 Hz work).");
    // A refused stream can still be started and fed; it has to stay silent instead of looping or
    // crashing on the bad rate.
    s.Begin();
    MessageCapture sink;
    Feed(s, sink, 48000, 2, 0.1);  // must return: nothing is sent
    EXPECT_TRUE(sink.messages.empty());
  }
}

TEST(SendStreamConfigure, GivesTheEncodersReasonWhenAacCannotBeMade) {
  SrtSendStream s;
  std::string reason;
  // The input rate is fine here. The output rate of 12345 Hz is what the encoder turns down, and
  // its reason must reach the caller.
  EXPECT_FALSE(s.Configure(Format(false, 2, 12345), 48000, reason));
  EXPECT_EQ(reason, "The system's FFmpeg AAC encoder refused 12345 Hz, 2 channel(s), 192 kbps.");
}

TEST(SendStreamAac, AutomaticBitrateAndChannelLimit) {
  SrtStreamFormat f = Format(false, 1);
  // With no bitrate set, the rate follows the channel count at 96 kbps per channel; a set value
  // wins.
  EXPECT_EQ(f.AacKbps(), 96);
  f.channels = 2;
  EXPECT_EQ(f.AacKbps(), 192);
  f.kbps = 128;
  EXPECT_EQ(f.AacKbps(), 128);
  // An 8-channel track goes out as 2-channel AAC.
  SrtSendStream s;
  std::string reason;
  ASSERT_TRUE(s.Configure(Format(false, 8), 48000, reason));
  // Configure changes the stream's own format, while the input blocks below still hold 8 channels.
  EXPECT_EQ(s.format.channels, 2);
  s.Begin();
  MessageCapture sink;
  Feed(s, sink, 48000, 8, 0.2);
  const auto pes = CollectPes(sink.Packets(), kTsAudioPid);
  ASSERT_FALSE(pes.empty());
  const uint8_t* adts = pes[0].data() + 14;
  // The ADTS channel count is split over two bytes: its high bit is the lowest bit of byte 2, and
  // the other two are the top bits of byte 3. Stereo gives (0 << 2) | 2 = 2.
  EXPECT_EQ(((adts[2] & 1) << 2) | (adts[3] >> 6), 2);
}

}  // namespace
}  // namespace osmivane::srt
