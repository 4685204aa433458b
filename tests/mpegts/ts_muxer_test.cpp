/*
 * Feeds invented payloads to the muxer, captures its 188-byte packets and takes them apart with a
 * separate reader, so that the muxer is not checked against its own code. Counters, table times
 * and PCR times live in the muxer from call to call, so the tests start fresh ones with Begin and
 * depend on the order of writes. Times are in 90 kHz ticks. The ADTS tests need no muxer and check
 * the header bytes directly.
 */
#include "transport/srt/ts/ts_muxer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "plugin/plugin_identity.h"
#include "tests/mpegts/ts_reader.h"
#include "transport/srt/codec/adts_header.h"
#include "transport/srt/ts/psi_section.h"
#include "transport/srt/ts/ts_constants.h"

namespace osmivane::srt {
namespace {

using osmivane::test::CollectPes;
using osmivane::test::HexOf;
using osmivane::test::LargestPcrGap;
using osmivane::test::PacketCapture;
using osmivane::test::PcrBases;
using osmivane::test::ReadHeader;
using osmivane::test::ReadPts;
using osmivane::test::SectionCrcOk;
using osmivane::test::SectionOf;

// The step of 7 is odd, so the bytes take all 256 values before repeating. A byte lost, doubled or
// moved at a packet boundary shows up in the comparison.
std::vector<uint8_t> Payload(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TsMuxer Begun(bool pcm, const std::string& name = "Osmivane") {
  TsMuxer m;
  m.Begin(pcm, name, kMakerName);
  return m;
}

// --- Tables ---------------------------------------------------------------

TEST(TsTables, PatAndPmtAreTheExactSections) {
  struct Case {
    bool pcm;
    const char* pmt;
  };
  // PCM changes the stream type from 0F to 06 and adds six descriptor bytes, so the section length
  // grows from 0x12 to 0x18 and the CRC differs.
  const Case cases[] = {
      {false, "02 B0 12 00 01 C1 00 00 E1 00 F0 00 0F E1 00 F0 00 B6 9B C0 D9"},
      {true, "02 B0 18 00 01 C1 00 00 E1 00 F0 00 06 E1 00 F0 06 05 04 42 53 53 44 A8 1B AA F5"},
  };
  for (const Case& c : cases) {
    TsMuxer m = Begun(c.pcm);
    PacketCapture cap;
    m.WritePat(cap);
    m.WritePmt(cap);
    ASSERT_EQ(cap.packets.size(), 2u);
    EXPECT_EQ(HexOf(SectionOf(cap.packets[0])), "00 B0 0D 00 01 C1 00 00 00 01 F0 00 2A B1 04 B2");
    EXPECT_EQ(HexOf(SectionOf(cap.packets[1])), c.pmt);
    EXPECT_EQ(ReadHeader(cap.packets[0]).pid, kTsPatPid);
    EXPECT_EQ(ReadHeader(cap.packets[1]).pid, kTsPmtPid);
    for (const auto& p : cap.packets) {
      // Four header bytes and the pointer field precede the section. The 16-byte PAT ends at byte
      // 20, so stuffing starts at 21.
      const size_t end = 5 + SectionOf(p).size();
      for (size_t i = end; i < 188; ++i) ASSERT_EQ(p[i], 0xFF) << "stuffing at " << i;
    }
  }
}

// ASCII names go as they are; others get the UTF-8 table selector 0x15 that
// DVB receivers read, and every name is cut to its byte count on a character
// boundary, the selector included.
TEST(TsTables, SdtNamesProviderAndServiceInUtf8CutOnCharacters) {
  struct Case {
    std::string name;
    std::string written;
  };
  const std::string longName(100, 'x');
  const std::string e = "\xC3\xA9";  // two bytes
  const Case cases[] = {
      {"Test Feed", "Test Feed"},
      {"", ""},
      {longName, longName.substr(0, 80)},
      {"Caf" + e, "\x15" "Caf" + e},
      {std::string(78, 'a') + e, std::string("\x15").append(78, 'a')},       // 81 bytes with the selector
      {std::string(77, 'a') + e + "b", std::string("\x15").append(77, 'a') + e},
      {std::string(50, '\xFF'), std::string("\x15").append(50, '\xFF')},  // no UTF-8: kept as bytes
  };
  for (const Case& c : cases) {
    TsMuxer m = Begun(false, c.name);
    PacketCapture cap;
    m.WriteSdt(cap);
    ASSERT_EQ(cap.packets.size(), 1u);
    EXPECT_EQ(ReadHeader(cap.packets[0]).pid, kTsSdtPid);
    const auto s = SectionOf(cap.packets[0]);
    // The 25 fixed bytes include the CRC. The section length leaves out the first three bytes,
    // hence 22 + P + S below. For "Test Feed" S is 9: 44 bytes in all, with a length of 41.
    const size_t P = 10, S = c.written.size();
    ASSERT_EQ(s.size(), 25 + P + S);
    EXPECT_TRUE(SectionCrcOk(s));
    EXPECT_EQ(HexOf({s.begin(), s.begin() + 14}), "42 F0 " + HexOf({static_cast<uint8_t>(22 + P + S)}) +
                                                       " 00 01 C1 00 00 00 01 FF 00 01 FC");
    const size_t loop = 5 + P + S;
    EXPECT_EQ(s[14], 0x80 | (loop >> 8));
    EXPECT_EQ(s[15], loop & 0xFF);
    EXPECT_EQ(s[16], 0x48);
    EXPECT_EQ(s[17], 3 + P + S);
    EXPECT_EQ(s[18], 0x02);
    EXPECT_EQ(s[19], P);
    EXPECT_EQ(std::string(s.begin() + 20, s.begin() + 20 + P), "Quorvellan");
    EXPECT_EQ(s[20 + P], S);
    EXPECT_EQ(std::string(s.begin() + 21 + P, s.begin() + 21 + P + S), c.written);
  }
}

// The length bits passed in (7 and 0xFF) must be replaced while the upper four bits stay: 0xB7
// becomes 0xB0. A 4-byte CRC follows the 12 bytes given, so the buffer needs room for 16, and the
// length is 16 - 3 = 13.
TEST(TsTables, FinishPsiSectionKeepsTheUpperBitsOfByteOne) {
  uint8_t s[16] = {0x00, 0xB7, 0xFF, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00};
  EXPECT_EQ(FinishPsiSection(s, 12), 16u);
  EXPECT_EQ(s[1], 0xB0);
  EXPECT_EQ(s[2], 13);
  EXPECT_EQ(HexOf({s + 12, s + 16}), "2A B1 04 B2");
}

// --- Access units -----------------------------------------------------------

TEST(TsAccessUnits, FirstUnitFollowsPatPmtSdtAndCarriesPcrZeroAndPts9000) {
  TsMuxer m = Begun(false);
  PacketCapture cap;
  const auto au = Payload(300);
  m.WriteAccessUnit(au.data(), au.size(), 0, cap);
  ASSERT_GE(cap.packets.size(), 5u);
  EXPECT_EQ(ReadHeader(cap.packets[0]).pid, kTsPatPid);
  EXPECT_EQ(ReadHeader(cap.packets[1]).pid, kTsPmtPid);
  EXPECT_EQ(ReadHeader(cap.packets[2]).pid, kTsSdtPid);
  const auto h = ReadHeader(cap.packets[3]);
  EXPECT_EQ(h.pid, kTsAudioPid);
  EXPECT_TRUE(h.unitStart);
  EXPECT_TRUE(h.hasPcr);
  EXPECT_EQ(h.pcrBase, 0u);
  EXPECT_EQ(h.afLength, 7u);
  EXPECT_EQ(h.cc, 0);
  const auto pes = CollectPes(cap.packets, kTsAudioPid);
  ASSERT_EQ(pes.size(), 1u);
  // The PES length 0x0134 is 308: 300 payload bytes, 3 bytes of flags and header length, and 5 of
  // PTS. The 6 bytes before them are not counted, so the payload starts at byte 14.
  EXPECT_EQ(HexOf({pes[0].begin(), pes[0].begin() + 9}), "00 00 01 C0 01 34 84 80 05");
  EXPECT_EQ(ReadPts(pes[0].data() + 9), 9000u);
  EXPECT_EQ(std::vector<uint8_t>(pes[0].begin() + 14, pes[0].end()), au);
}

struct PesCase {
  size_t payload;
  bool pcr;
  size_t packets;
  int lastAf;  // -1: no adaptation field in the last packet, else its length byte
};

class TsPesPacking : public ::testing::TestWithParam<PesCase> {};

// WritePes is called directly, so no tables precede the audio. A packet takes 184 PES bytes, or
// 176 with a PCR. For 3364 payload bytes with a PCR, 3378 = 176 + 17 * 184 + 74 makes 19 packets;
// the last has 110 bytes to fill, a length byte and 109 more.
TEST_P(TsPesPacking, PesEndsExactlyAtTheEndOfItsLastPacket) {
  const PesCase c = GetParam();
  TsMuxer m = Begun(true);
  PacketCapture cap;
  const auto payload = Payload(c.payload);
  m.WritePes(payload.data(), payload.size(), 9000, c.pcr, 0, cap);
  ASSERT_EQ(cap.packets.size(), c.packets);
  for (size_t i = 0; i < cap.packets.size(); ++i) {
    const auto h = ReadHeader(cap.packets[i]);
    EXPECT_EQ(cap.packets[i][0], 0x47);
    EXPECT_EQ(h.unitStart, i == 0);
    EXPECT_EQ(h.cc, static_cast<int>(i % 16));
    EXPECT_EQ(h.hasPcr, c.pcr && i == 0);
    EXPECT_TRUE(h.afc & 1) << "every packet carries payload";
    // Stuffing follows the length byte, the flags byte and any PCR. A field of length 0 has no
    // flags byte either, so it must be skipped.
    for (size_t k = 6 + (h.hasPcr ? 6 : 0); h.afLength >= 1 && k < 5 + h.afLength; ++k) {
      ASSERT_EQ(cap.packets[i][k], 0xFF) << "stuffing, packet " << i;
    }
  }
  const auto last = ReadHeader(cap.packets.back());
  EXPECT_EQ(last.hasAf ? static_cast<int>(last.afLength) : -1, c.lastAf);
  const auto pes = CollectPes(cap.packets, kTsAudioPid);
  ASSERT_EQ(pes.size(), 1u);
  ASSERT_EQ(pes[0].size(), 14 + c.payload);
  EXPECT_EQ(pes[0][3], 0xBD);
  // The field has 16 bits, so 65530 + 8 = 65538 is written as 2, yet the whole payload must still
  // arrive.
  EXPECT_EQ((pes[0][4] << 8 | pes[0][5]), static_cast<int>((c.payload + 8) & 0xFFFF));
  EXPECT_EQ(std::vector<uint8_t>(pes[0].begin() + 14, pes[0].end()), payload);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TsPesPacking,
    ::testing::Values(PesCase{1, false, 1, 168},   // one packet, mostly stuffing
                      PesCase{169, false, 1, 0},   // 183 bytes: a one-byte field
                      PesCase{170, false, 1, -1},  // 184 bytes: a full packet
                      PesCase{170, true, 2, 175},  // a PCR pushes 8 bytes over
                      PesCase{353, false, 2, 0},   // 183 remaining: one-byte field (length 0)
                      PesCase{354, false, 2, -1},  // 184 remaining: no field
                      PesCase{345, true, 2, 0},    // after a PCR packet, 183 remaining
                      PesCase{3364, true, 19, 109},  // a 2-channel 302M PES
                      PesCase{13444, false, 74, 157},   // the largest PES (8-channel 302M)
                      PesCase{65530, false, 357, 143}   // length field written modulo 65536
                      ));

// 1024 frames at 48 kHz last 1920 ticks, and two such steps would exceed the 3600 allowed between
// PCRs, so every AAC unit needs one. A PCM unit lasts 900 ticks; four make exactly 3600, which is
// still allowed.
struct UnitSpacing {
  const char* what;
  uint64_t frames;  // per access unit
  uint64_t rate;
  size_t unitsPerPcr;
  std::vector<uint64_t> tablesAt;  // sample times of the first four table repetitions
};

class TsTiming : public ::testing::TestWithParam<UnitSpacing> {};

// PCRs never more than 40 ms apart, however the units fall: waiting for 40 ms
// to pass would give 42.7 ms with AAC at 48 kHz and 46.4 ms at 44.1 kHz.
TEST_P(TsTiming, PcrsAtMost40msApartAndTablesEvery100ms) {
  const UnitSpacing c = GetParam();
  TsMuxer m = Begun(false);
  PacketCapture cap;
  const auto au = Payload(200);
  std::vector<uint64_t> tablesAt, unitTimes;
  for (uint64_t k = 0; k < 40; ++k) {
    // Computing each time from k keeps rounding errors from adding up: at 44.1 kHz unit 5 falls at
    // 10448, where five rounded steps of 2089 would give 10445.
    const uint64_t t = k * c.frames * 90000 / c.rate;
    unitTimes.push_back(t);
    const size_t before = cap.packets.size();
    m.WriteAccessUnit(au.data(), au.size(), t, cap);
    // Tables are seen by a PAT leading the unit's packets. With AAC at 48 kHz unit 4 is at 7680,
    // short of 9000 ticks, so unit 5 at 9600 is the next to carry them.
    if (ReadHeader(cap.packets[before]).pid == kTsPatPid && tablesAt.size() < 4) tablesAt.push_back(t);
  }
  EXPECT_EQ(tablesAt, c.tablesAt);
  EXPECT_LE(LargestPcrGap(cap.packets, kTsAudioPid), kPcrInterval);
  std::vector<uint64_t> expectPcr;
  for (size_t k = 0; k < unitTimes.size(); k += c.unitsPerPcr) expectPcr.push_back(unitTimes[k]);
  EXPECT_EQ(PcrBases(cap.packets, kTsAudioPid), expectPcr);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, TsTiming,
    ::testing::Values(UnitSpacing{"Aac48k", 1024, 48000, 1, {0, 9600, 19200, 28800}},
                      UnitSpacing{"Aac44k1", 1024, 44100, 1, {0, 10448, 20897, 31346}},
                      UnitSpacing{"Pcm", 480, 48000, 4, {0, 9000, 18000, 27000}}),
    [](const auto& info) { return std::string(info.param.what); });

// The caller's times run on past 2^33 and the muxer must reduce them. From 100 ticks before the
// wrap, adding 9000 gives a PTS of 8900, and adding 3600 a PCR of 3500.
TEST(TsAccessUnits, PtsAndPcrWrapAt2To33) {
  TsMuxer m = Begun(false);
  PacketCapture cap;
  const auto au = Payload(100);
  const uint64_t t = (uint64_t{1} << 33) - 100;
  m.WriteAccessUnit(au.data(), au.size(), t, cap);
  const auto h = ReadHeader(cap.packets[3]);
  EXPECT_EQ(h.pcrBase, t);
  EXPECT_EQ(ReadPts(CollectPes(cap.packets, kTsAudioPid)[0].data() + 9), 8900u);
  cap.packets.clear();
  m.WriteAccessUnit(au.data(), au.size(), t + 3600, cap);  // past 2^33 now
  EXPECT_EQ(ReadHeader(cap.packets[0]).pcrBase, 3500u);
}

// Each 1000-byte unit fills six audio packets, so after 18 of them the counter would continue at
// 2. The zeros below therefore show a real restart, and the tables must return although time 0
// lies before the last unit.
TEST(TsAccessUnits, BeginRestartsCountersAndTables) {
  TsMuxer m = Begun(false);
  PacketCapture cap;
  const auto au = Payload(1000);
  for (int k = 0; k < 3; ++k) m.WriteAccessUnit(au.data(), au.size(), k * 1920, cap);
  cap.packets.clear();
  m.Begin(true, "Second", kMakerName);
  m.WriteAccessUnit(au.data(), au.size(), 0, cap);
  EXPECT_EQ(ReadHeader(cap.packets[0]).pid, kTsPatPid);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadHeader(cap.packets[i]).cc, 0) << i;
  EXPECT_EQ(SectionOf(cap.packets[1])[12], kStreamTypePrivate);
  EXPECT_TRUE(ReadHeader(cap.packets[3]).hasPcr);
}

// --- ADTS -------------------------------------------------------------------

TEST(AdtsHeader, FieldsAndFrameLength) {
  struct Case {
    int rate, channels;
    size_t payload;
    const char* bytes;
  };
  const Case cases[] = {
      {48000, 2, 0x174, "FF F1 4C 80 2F 7F FC"},  // 372 + 7 = 379
      {44100, 1, 10, "FF F1 50 40 02 3F FC"},
      {48000, 7, 8184, "FF F1 4D C3 FF FF FC"},  // the largest frame, configuration 7
  };
  for (const Case& c : cases) {
    uint8_t h[7];
    ASSERT_TRUE(WriteAdtsHeader(h, c.rate, c.channels, c.payload));
    EXPECT_EQ(HexOf({h, h + 7}), c.bytes);
    const size_t frameLength = (h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5;
    EXPECT_EQ(frameLength, c.payload + 7);
  }
}

// 8185 + 7 = 8192 needs a 14th bit in a 13-bit length, and 8 channels a fourth bit in a 3-bit
// field.
TEST(AdtsHeader, RatesAndChannelsAdtsCannotDescribeAreRefused) {
  uint8_t h[7] = {};
  EXPECT_FALSE(WriteAdtsHeader(h, 12345, 2, 100));
  EXPECT_FALSE(WriteAdtsHeader(h, 48000, 0, 100));
  EXPECT_FALSE(WriteAdtsHeader(h, 48000, 8, 100));
  EXPECT_FALSE(WriteAdtsHeader(h, 48000, 2, 8185));
  EXPECT_EQ(AdtsSamplingIndex(96000), 0);
  EXPECT_EQ(AdtsSamplingIndex(7350), 12);
}

}  // namespace
}  // namespace osmivane::srt
