/*
 * Feeds TsDemuxer with packets, from the real TsMuxer or built by hand, and checks the track list
 * and what reaches a recording sink. A Rig sends the PAT and then the PMT, which fill the track
 * list; PES data is then counted per track, and that of the chosen track goes to TakePes, with
 * BridgeGap called for breaks. Continuity counters are kept on the test's side, so a loss is made
 * by skipping numbers or leaving out a packet. The last test runs SplitAdtsFrames on its own.
 */
#include "transport/srt/ts/ts_demuxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/mpegts/ts_builder.h"
#include "tests/mpegts/ts_reader.h"
#include "transport/srt/codec/adts_frames.h"
#include "transport/srt/track_description.h"
#include "transport/srt/ts/ts_constants.h"
#include "transport/srt/ts/ts_muxer.h"
#include "transport/srt/ts/ts_tables.h"

namespace osmivane::srt {
namespace {

using osmivane::test::AdtsFrameBytes;
using osmivane::test::Bytes;
using osmivane::test::MakePacket;
using osmivane::test::Packet;
using osmivane::test::PatSection;
using osmivane::test::Pes;
using osmivane::test::PesPackets;
using osmivane::test::PmtEntry;
using osmivane::test::PmtSection;
using osmivane::test::SectionPackets;

// One call to the sink. A gap record has no data and keeps kTrackOther; its pts is the one
// BridgeGap was given. A pts of -1 stands for none.
struct Event {
  bool gap = false;
  TsTrackKind kind = kTrackOther;
  Bytes data;
  int64_t pts = -1;
};

// Keeps both kinds of call in one list, so tests can check their order too. With unitTicks at 0,
// ExpectedPts stays at -1 and arbitrary PTS cause no timing gaps; a test about timing sets
// unitTicks before it feeds PES.
struct RecordingSink final : TsPesSink {
  void BridgeGap(int64_t pts) override { events.push_back({true, kTrackOther, {}, pts}); }
  void TakePes(TsTrackKind kind, const uint8_t* p, size_t n, int64_t pts) override {
    events.push_back({false, kind, Bytes(p, p + n), pts});
    // A PES without PTS leaves the expectation where it was, and so does BridgeGap. With 1920
    // ticks, a PES at 9000 makes 10920 the next expected value.
    if (unitTicks > 0 && pts >= 0) expected = pts + unitTicks;
  }
  // With unitTicks set, the sink expects each PES that far after the last.
  int64_t ExpectedPts() const override { return expected; }
  int Gaps() const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.gap; }));
  }
  std::vector<Event> events;
  int64_t unitTicks = 0;
  int64_t expected = -1;
};

// A registration descriptor: tag 5, length 4, then the identifier. Stream type 0x06 is just
// private data, so this is what makes such an entry PCM.
const Bytes kBssd = {0x05, 0x04, 'B', 'S', 'S', 'D'};

// A demuxer fed PAT and PMT of the given entries, with a recording sink.
struct Rig {
  explicit Rig(const std::vector<PmtEntry>& entries, uint16_t pmtPid = 0x1000) {
    int counter = 0;
    Feed(SectionPackets(0, PatSection(pmtPid), counter));
    Feed(SectionPackets(pmtPid, PmtSection(entries), counter));
  }
  void Feed(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) demuxer.ParsePacket(p.data(), sink);
  }
  void Feed(const Packet& p) { demuxer.ParsePacket(p.data(), sink); }
  // A PES on `pid`, continuing that PID's counter.
  void FeedPes(uint16_t pid, const Bytes& pes) { Feed(PesPackets(pid, pes, counters[pid])); }

  TsDemuxer demuxer;
  RecordingSink sink;
  // The next counter value per PID, 0 for a PID not seen yet. Adding to an entry before the next
  // FeedPes imitates lost packets.
  std::map<uint16_t, int> counters;
};

Bytes Fill(size_t n, uint8_t seed) {
  Bytes b(n);
  // 13 is odd, so the pattern repeats only after 256 bytes, and lost or shifted bytes change the
  // result. Fill(3, 1) gives 1, 14, 27.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

struct Capture final : TsPacketSink {
  void SendPacket(const uint8_t* p) override { packets.emplace_back(p, p + 188); }
  std::vector<Packet> packets;
};

// --- The sender's own stream -------------------------------------------

TEST(TsDemuxerOurStream, ListsTheOneTrackMeasuresItAndHandsOnEveryUnit) {
  struct Case {
    bool pcm;
    Bytes unit;
    TsTrackKind kind;
    const char* codec;
    int channels, bits;
  };
  Bytes pcmUnit = {0x0B, 0x40, 0xC0, 0x20};  // 8 channels, 24 bits
  pcmUnit.resize(4 + 480 * 4 * 7, 0x55);
  // The size field leaves out the 4-byte header and replaces the first two bytes set above: 480
  // frames of 4 pairs at 7 bytes are 13440, or 0x3480.
  pcmUnit[0] = static_cast<uint8_t>((480 * 4 * 7) >> 8);
  pcmUnit[1] = static_cast<uint8_t>(480 * 4 * 7);
  const Case cases[] = {
      {false, AdtsFrameBytes(3, 2, 500), kTrackAac, "AAC", 2, 0},
      {true, pcmUnit, kTrackPcm, "PCM", 8, 24},
  };
  for (const Case& c : cases) {
    TsMuxer muxer;
    muxer.Begin(c.pcm, "Osmivane", "Quorvellan");
    Capture cap;
    // 1920 ticks of the 90 kHz clock are one 1024-sample AAC frame at 48 kHz. The PTS checked
    // below are 9000 ticks, or 100 ms, later than the times given here.
    for (int i = 0; i < 5; ++i) muxer.WriteAccessUnit(c.unit.data(), c.unit.size(), i * 1920u, cap);
    TsDemuxer demuxer;
    RecordingSink sink;
    for (const Packet& p : cap.packets) demuxer.ParsePacket(p.data(), sink);

    ASSERT_EQ(demuxer.Tracks().size(), 1u);
    const TsTrack& t = demuxer.Tracks()[0];
    EXPECT_EQ(t.pid, kTsAudioPid);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.codec, c.codec);
    EXPECT_EQ(t.rate, 48000);
    EXPECT_EQ(t.channels, c.channels);
    EXPECT_EQ(t.bits, c.bits);
    EXPECT_EQ(t.payloadBytes, 5 * c.unit.size());
    // Each PES announces its length, so all five arrive without a sixth.
    ASSERT_EQ(sink.events.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_FALSE(sink.events[i].gap);
      EXPECT_EQ(sink.events[i].kind, c.kind);
      EXPECT_EQ(sink.events[i].data, c.unit);
      EXPECT_EQ(sink.events[i].pts, 9000 + i * 1920);
    }
  }
}

// --- Tables ---------------------------------------------------------------

TEST(TsDemuxerTables, StreamTypesAndDescriptorsNameTheCodec) {
  struct Case {
    uint8_t type;
    Bytes descriptors;
    bool listed;
    const char* codec;
    TsTrackKind kind;
    const char* language;
  };
  // Type 0x06 leaves the codec to the descriptors, while the other audio types here settle it
  // themselves. A private stream whose descriptors name no codec isn't listed, and neither is one
  // whose descriptor claims more bytes than are there.
  const Case cases[] = {
      {0x0F, {}, true, "AAC", kTrackAac, ""},
      {0x06, kBssd, true, "PCM", kTrackPcm, ""},
      {0x11, {}, true, "AAC in LATM", kTrackOther, ""},
      {0x03, {}, true, "MP2", kTrackOther, ""},
      {0x04, {0x0A, 0x04, 'd', 'e', 'u', 0x00}, true, "MP2", kTrackOther, "deu"},
      {0x81, {}, true, "AC-3", kTrackOther, ""},
      {0x87, {}, true, "E-AC-3", kTrackOther, ""},
      {0x06, {0x05, 0x04, 'O', 'p', 'u', 's'}, true, "Opus", kTrackOther, ""},
      {0x06, {0x7A, 0x00}, true, "E-AC-3", kTrackOther, ""},
      {0x06, {0x7B, 0x00}, true, "DTS", kTrackOther, ""},
      {0x06, {0x6A, 0x00, 0x7C, 0x00}, true, "AAC in LATM", kTrackOther, ""},  // the later one wins
      {0x06, {0x0A, 0x04, 'e', 0x01, 'n', 0x00}, false, "", kTrackOther, "en"},  // language only
      {0x06, {0x05, 0x08, 'B', 'S', 'S', 'D'}, false, "", kTrackOther, ""},      // runs past its end
      {0x1B, {}, false, "", kTrackOther, ""},                                    // video
  };
  for (const Case& c : cases) {
    TsTrack t;
    EXPECT_EQ(DescribeStream(c.type, c.descriptors.data(), c.descriptors.size(), t), c.listed)
        << int(c.type);
    EXPECT_EQ(t.codec, c.codec) << int(c.type);
    EXPECT_EQ(t.kind, c.kind) << int(c.type);
    if (c.listed) {
      EXPECT_EQ(t.language, c.language) << int(c.type);
    }
  }
}

TEST(TsDemuxerTables, APmtLongerThanOnePacketIsReassembled) {
  std::vector<PmtEntry> entries;
  for (uint16_t i = 0; i < 30; ++i) entries.push_back({0x06, static_cast<uint16_t>(0x200 + i), kBssd});
  const Bytes pmt = PmtSection(entries);
  // 8 header bytes, 4 for the PCR PID and program info length, 30 entries of 11 and the CRC make
  // 346. With the pointer byte, 184 go in the first packet and 163 in the second.
  ASSERT_GT(pmt.size(), 184u);  // two packets
  Rig rig(entries);
  ASSERT_EQ(rig.demuxer.Tracks().size(), 30u);
  EXPECT_EQ(rig.demuxer.Tracks()[29].pid, 0x21D);
  EXPECT_EQ(rig.demuxer.Tracks()[29].codec, "PCM");
}

TEST(TsDemuxerTables, ASectionEndingInTheNextUnitStartPacketCompletes) {
  // The PMT's last bytes come before the pointer field's next section.
  const Bytes pmt = PmtSection({{0x0F, 0x100, {}}, {0x0F, 0x101, {}}});
  TsDemuxer d;
  RecordingSink sink;
  int counter = 0;
  for (const Packet& p : SectionPackets(0, PatSection(0x1000), counter)) d.ParsePacket(p.data(), sink);
  const size_t split = 10;
  // MakePacket puts its stuffing in the adaptation field, not behind the payload, so the demuxer
  // gets exactly 10 section bytes and has to hold them.
  Bytes first = {0x00};
  first.insert(first.end(), pmt.begin(), pmt.begin() + split);
  d.ParsePacket(MakePacket(0x1000, 0, true, first).data(), sink);
  EXPECT_TRUE(d.Tracks().empty());
  // A non-zero pointer counts the bytes that still belong to the earlier section. The PMT has 26
  // bytes, so 16 are left after the split; dropping the held 10 at this unit start would lose the
  // table.
  Bytes second = {static_cast<uint8_t>(pmt.size() - split)};
  second.insert(second.end(), pmt.begin() + split, pmt.end());
  second.push_back(0xFF);  // stuffing where the next section would begin
  d.ParsePacket(MakePacket(0x1000, 1, true, second).data(), sink);
  EXPECT_EQ(d.Tracks().size(), 2u);
}

TEST(TsDemuxerTables, DamagedOrNotCurrentTablesAreIgnored) {
  struct Case {
    const char* what;
    Bytes pmt;
  };
  Bytes badCrc = PmtSection({{0x0F, 0x100, {}}});
  // One flipped bit spoils the CRC and leaves the contents alone. The other two cases carry a
  // correct CRC, so there the current flag or the table id has to cause the refusal.
  badCrc.back() ^= 1;
  const Case cases[] = {
      {"wrong CRC", badCrc},
      {"not current", osmivane::test::Section(0x02, 1, {0xE1, 0x00, 0xF0, 0x00, 0x0F, 0xE1, 0x00, 0xF0, 0x00}, false)},
      {"wrong table id", osmivane::test::Section(0x03, 1, {0xE1, 0x00, 0xF0, 0x00, 0x0F, 0xE1, 0x00, 0xF0, 0x00})},
  };
  for (const Case& c : cases) {
    TsDemuxer d;
    RecordingSink sink;
    int counter = 0;
    for (const Packet& p : SectionPackets(0, PatSection(0x1000), counter)) d.ParsePacket(p.data(), sink);
    for (const Packet& p : SectionPackets(0x1000, c.pmt, counter)) d.ParsePacket(p.data(), sink);
    EXPECT_TRUE(d.Tracks().empty()) << c.what;
  }
}

TEST(TsDemuxerTables, AChangedPmtKeepsMeasurementsOfTheSameStreams) {
  Rig rig({{0x0F, 0x100, {}}});
  rig.FeedPes(0x100, Pes(AdtsFrameBytes(4, 1, 100), 0));
  ASSERT_EQ(rig.demuxer.Tracks()[0].rate, 44100);
  int counter = 5;
  rig.Feed(SectionPackets(0x1000, PmtSection({{0x0F, 0x100, {}}, {0x03, 0x101, {}}}), counter));
  ASSERT_EQ(rig.demuxer.Tracks().size(), 2u);
  EXPECT_EQ(rig.demuxer.Tracks()[0].rate, 44100);
  EXPECT_EQ(rig.demuxer.Tracks()[0].channels, 1);
  // The 100 payload bytes and the 7-byte ADTS header. A list rebuilt from nothing would show 0
  // here.
  EXPECT_EQ(rig.demuxer.Tracks()[0].payloadBytes, 107u);
  EXPECT_EQ(rig.demuxer.Tracks()[1].codec, "MP2");
}

TEST(TsDemuxerTables, APatNamingAnotherPmtPidKeepsTheTracksUntilItsPmtArrives) {
  Rig rig({{0x0F, 0x100, {}}});
  int counter = 3;
  rig.Feed(SectionPackets(0, PatSection(0x1100), counter));
  // The new PMT PID takes effect at once, but the old track stays, so the list isn't empty while
  // the new table is on its way.
  EXPECT_EQ(rig.demuxer.PmtPid(), 0x1100);
  EXPECT_EQ(rig.demuxer.Tracks().size(), 1u);
  rig.Feed(SectionPackets(0x1100, PmtSection({{0x03, 0x300, {}}}), counter));
  ASSERT_EQ(rig.demuxer.Tracks().size(), 1u);
  EXPECT_EQ(rig.demuxer.Tracks()[0].pid, 0x300);
}

// --- PES packets ------------------------------------------------------------

TEST(TsDemuxerPes, AnnouncedLengthCompletesAtOnceUnboundedAtTheNextUnitStart) {
  const Bytes data = Fill(400, 1);
  for (bool withLength : {true, false}) {
    Rig rig({{0x0F, 0x100, {}}});
    // This PES is 414 bytes in three packets. A length of 408 tells the demuxer where it ends;
    // with 0 it can close it only when the next unit starts, so the second PES is still open in
    // that case.
    rig.FeedPes(0x100, Pes(data, 1234, withLength));
    EXPECT_EQ(rig.sink.events.size(), withLength ? 1u : 0u);
    rig.FeedPes(0x100, Pes(data, 5678, withLength));
    ASSERT_EQ(rig.sink.events.size(), withLength ? 2u : 1u);
    EXPECT_EQ(rig.sink.events[0].data, data);
    EXPECT_EQ(rig.sink.events[0].pts, 1234);
  }
}

TEST(TsDemuxerPes, BytesBeyondTheAnnouncedLengthAreIgnored) {
  Rig rig({{0x0F, 0x100, {}}});
  Bytes pes = Pes(Fill(100, 3), -1);
  // The length was 103, three header bytes and 100 of data. It drops to 93, which leaves 90 data
  // bytes, and changing the low byte is enough because there is no borrow.
  pes[5] -= 10;  // announce 10 bytes fewer than follow
  rig.FeedPes(0x100, pes);
  ASSERT_EQ(rig.sink.events.size(), 1u);
  EXPECT_EQ(rig.sink.events[0].data, Fill(90, 3));
  EXPECT_EQ(rig.sink.events[0].pts, -1);
}

TEST(TsDemuxerPes, OnlyTheChosenTrackIsHandedOnButEveryTrackIsCounted) {
  Rig rig({{0x0F, 0x100, {}}, {0x06, 0x101, kBssd}});
  // Track numbers start at 1, so this is Tracks()[1].
  rig.demuxer.ChooseTrack(2);
  rig.FeedPes(0x100, Pes(AdtsFrameBytes(3, 2, 50), 0));
  // The 302M header gives a size of 5, one channel pair and 20 bits, as 0x10 means 1 * 4 + 16.
  rig.FeedPes(0x101, Pes({0x00, 0x05, 0x00, 0x10, 1, 2, 3, 4, 5}, 0));
  ASSERT_EQ(rig.sink.events.size(), 1u);
  EXPECT_EQ(rig.sink.events[0].kind, kTrackPcm);
  EXPECT_EQ(rig.demuxer.Tracks()[0].payloadBytes, 57u);
  EXPECT_EQ(rig.demuxer.Tracks()[0].channels, 2);
  EXPECT_EQ(rig.demuxer.Tracks()[1].bits, 20);
  EXPECT_EQ(rig.demuxer.Tracks()[1].channels, 2);
}

TEST(TsDemuxerPes, TwoEntriesWithOnePidFeedTheLaterOne) {
  Rig rig({{0x03, 0x100, {}}, {0x0F, 0x100, {}}});
  rig.demuxer.ChooseTrack(2);
  rig.FeedPes(0x100, Pes(AdtsFrameBytes(3, 2, 50), 0));
  ASSERT_EQ(rig.sink.events.size(), 1u);
  EXPECT_EQ(rig.demuxer.Tracks()[0].payloadBytes, 0u);
  EXPECT_EQ(rig.demuxer.Tracks()[1].payloadBytes, 57u);
}

TEST(TsDemuxerPes, MeasuresMp2RateAndChannels) {
  struct Case {
    uint8_t b1, b2, b3;
    int rate, channels;
  };
  // In the second byte 0xFD is MPEG-1 and 0xF5 is MPEG-2, both Layer II. Bits 2 and 3 of the third
  // byte index the rate: 0x04 is index 1, and 0x0C is the reserved index 3, which must leave the
  // rate at 0.
  const Case cases[] = {
      {0xFD, 0x04, 0xC0, 48000, 1},  // MPEG-1, index 1, single channel
      {0xF5, 0x00, 0x00, 22050, 2},  // MPEG-2 half rate
      {0xFD, 0x0C, 0x00, 0, 0},      // invalid index
  };
  for (const Case& c : cases) {
    Rig rig({{0x03, 0x100, {}}});
    rig.FeedPes(0x100, Pes({0xFF, c.b1, c.b2, c.b3, 0, 0}, 0));
    EXPECT_EQ(rig.demuxer.Tracks()[0].rate, c.rate);
    if (c.rate) {
      EXPECT_EQ(rig.demuxer.Tracks()[0].channels, c.channels);
    }
  }
}

// --- Continuity -------------------------------------------------------------

TEST(TsDemuxerContinuity, DuplicatesGapsAndDiscontinuities) {
  const Bytes data = Fill(300, 9);  // two packets per PES
  struct Case {
    const char* what;
    int repeatOrSkip;  // 0: repeat the second packet; 1: skip it; 2: flag a discontinuity
    std::vector<bool> gaps;  // events: true = BridgeGap
  };
  // The lists hold what follows the first PES. A repeat costs nothing; a loss costs the middle PES
  // and puts a gap before the third; a flagged discontinuity costs the middle PES too, but reports
  // no gap.
  const Case cases[] = {
      {"duplicate", 0, {false, false}},
      {"lost packet", 1, {true, false}},
      {"discontinuity indicator", 2, {false}},
  };
  for (const Case& c : cases) {
    Rig rig({{0x0F, 0x100, {}}});
    int counter = 0;
    rig.Feed(PesPackets(0x100, Pes(data, 0), counter));
    std::vector<Packet> second = PesPackets(0x100, Pes(data, 1800), counter);
    // The copy is of the unit start packet and follows it with the same counter. Unless it is
    // dropped as a repeat, it looks like another unit start.
    if (c.repeatOrSkip == 0) second.insert(second.begin() + 1, second[0]);
    if (c.repeatOrSkip == 1) second.erase(second.begin() + 1);
    if (c.repeatOrSkip == 2) {
      const int cc = second[1][3] & 15;
      Bytes rest(second[1].end() - 116, second[1].end());
      second[1] = MakePacket(0x100, cc, false, rest, true);
    }
    rig.Feed(second);
    rig.Feed(PesPackets(0x100, Pes(data, 3600), counter));
    std::vector<bool> gaps;
    for (const Event& e : rig.sink.events) gaps.push_back(e.gap);
    // Every handed PES is whole; the damaged one is gone.
    std::vector<bool> expected = {false};
    expected.insert(expected.end(), c.gaps.begin(), c.gaps.end());
    EXPECT_EQ(gaps, expected) << c.what;
    for (const Event& e : rig.sink.events) {
      if (!e.gap) {
        EXPECT_EQ(e.data, data) << c.what;
      }
    }
    if (c.repeatOrSkip == 1) {
      // The gap carries the PTS of the PES that comes after it, which tells the sink where the
      // audio resumes.
      EXPECT_EQ(rig.sink.events[1].pts, 3600);
    }
  }
}

TEST(TsDemuxerContinuity, AGapOnAnotherTrackChangesNothingForTheChosenOne) {
  Rig rig({{0x0F, 0x100, {}}, {0x0F, 0x101, {}}});
  int a = 0, b = 0;
  rig.Feed(PesPackets(0x100, Pes(Fill(300, 1), 0), a));
  rig.Feed(PesPackets(0x101, Pes(Fill(300, 1), 0), b));
  // Track 1 is the choice when ChooseTrack isn't called, so the jump from 1 to 5 on PID 0x101 must
  // leave its events alone.
  b += 3;  // lost packets on track 2
  rig.Feed(PesPackets(0x101, Pes(Fill(300, 1), 0), b));
  rig.Feed(PesPackets(0x100, Pes(Fill(300, 1), 0), a));
  ASSERT_EQ(rig.sink.events.size(), 2u);
  EXPECT_FALSE(rig.sink.events[1].gap);
}

TEST(TsDemuxerTrackChoice, AChangedPmtMovingTheChosenPidDropsThePartialPes) {
  Rig rig({{0x0F, 0x100, {}}, {0x0F, 0x101, {}}});
  rig.demuxer.ChooseTrack(2);
  int counter = 0;
  std::vector<Packet> pes = PesPackets(0x101, Pes(Fill(300, 2), 0), counter);
  rig.Feed(pes[0]);
  int tables = 7;
  // PID 0x101 was track 2 and becomes track 1. The choice is a track number, not a PID, so it
  // stays 2 and matches no entry; the rest of the PES must not complete the part collected before.
  rig.Feed(SectionPackets(0x1000, PmtSection({{0x0F, 0x101, {}}}), tables));
  rig.Feed(pes[1]);
  EXPECT_TRUE(rig.sink.events.empty());
  EXPECT_EQ(rig.demuxer.ChosenTrack(), 2);
}

// --- Hostile streams --------------------------------------------------------

#pragma GCC diagnostic push
// GCC 12 misreads the cleanup of the case table's vectors (a known false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// A stream type that disagrees with the payload: the track is shown as not
// what its stream announces, is not playable and hands nothing on; a payload
// that matches again clears it.
TEST(TsDemuxerHostile, APayloadThatIsNotWhatThePmtSaysIsAnUnplayableTrack) {
  struct Case {
    const char* what;
    PmtEntry entry;
    Bytes unit;     // the payload of every PES
    int units;      // PES sent
    const char* shown;
  };
  const Bytes adts = AdtsFrameBytes(3, 2, 400);
  Bytes pcm = {0x00, 0x07, 0x00, 0x20, 0x6A, 0x2C, 0x48, 0x0F, 0x7B, 0x3D, 0x50};  // one 24-bit frame
  pcm.resize(1924, 0);  // the size field says 7: the rest is ignored, as a decoder does
  const Case cases[] = {
      {"AAC announced as PCM", {0x06, 0x100, kBssd}, adts, 3, "not the PCM its stream announces"},
      {"PCM announced as AAC", {0x0F, 0x100, {}}, Fill(2000, 1), 17, "not the AAC its stream announces"},
  };
  for (const Case& c : cases) {
    Rig rig({c.entry});
    for (int i = 0; i < c.units; ++i) rig.FeedPes(0x100, Pes(c.unit, 9000 + 1920 * i));
    rig.FeedPes(0x100, Pes(c.unit, 0));  // the unit start that completes the last one
    const TsTrack& t = rig.demuxer.Tracks().at(0);
    EXPECT_EQ(t.mismatch, c.shown) << c.what;
    EXPECT_FALSE(t.Playable()) << c.what;
    EXPECT_EQ(MakeTrackListEntry(1, t, 0), (TrackListEntry{std::string("Track 1 · ") + c.shown, false})) << c.what;
    // A gap record carries kTrackOther as well, so this holds for either kind of last call. What
    // it rules out is a PES still marked AAC or PCM.
    EXPECT_EQ(rig.sink.events.back().kind, kTrackOther) << c.what << ": nothing more is decoded";
    // The PMT again keeps the finding; a payload of its own kind clears it.
    int counter = 0;
    rig.Feed(SectionPackets(0x1000, PmtSection({c.entry}), counter));
    EXPECT_EQ(rig.demuxer.Tracks().at(0).mismatch, c.shown) << c.what;
    // Picks the payload that fits the announced type, so that stream and PMT agree again.
    const Bytes good = c.entry.type == 0x0F ? adts : pcm;
    rig.FeedPes(0x100, Pes(good, 0));
    rig.FeedPes(0x100, Pes(good, 0));
    EXPECT_TRUE(rig.demuxer.Tracks().at(0).Playable()) << c.what;
  }
  // One damaged 302M packet among good ones never flips the track.
  Rig rig({{0x06, 0x100, kBssd}});
  for (int i = 0; i < 6; ++i) rig.FeedPes(0x100, Pes(i == 2 ? adts : pcm, 0));
  EXPECT_TRUE(rig.demuxer.Tracks().at(0).Playable());
}
#pragma GCC diagnostic pop

// PTS far from where the audio so far ends count as one gap, once: a jump
// then a steady run costs one dropout, and so does a run of random PTS.
TEST(TsDemuxerHostile, PtsFarOffTheExpectedRunCountOneGap) {
  const Bytes unit = AdtsFrameBytes(3, 2, 300);
  struct Case {
    const char* what;
    std::vector<int64_t> pts;
    int gaps;
  };
  std::vector<int64_t> jump, random;
  // From unit 10 on the PTS are 2700000 ticks higher but still 1920 apart, so the step itself is
  // the one place off the run.
  for (int i = 0; i < 20; ++i) jump.push_back(9000 + 1920 * i + (i >= 10 ? 90000 * 30 : 0));
  uint64_t seed = 7;
  // The fixed seed gives the same run each time. Shifting a 64-bit value right by 31 leaves 33
  // bits, the width of a PTS.
  for (int i = 0; i < 20; ++i) random.push_back(static_cast<int64_t>((seed = seed * 6364136223846793005u + 1) >> 31));
  std::vector<int64_t> steady(20);
  for (int i = 0; i < 20; ++i) steady[i] = 9000 + 1920 * i;
  std::vector<int64_t> back = steady;
  for (int i = 10; i < 20; ++i) back[i] -= 90000 * 5;  // five seconds back
  const Case cases[] = {
      {"steady", steady, 0}, {"a 30 s jump", jump, 1}, {"5 s back", back, 1}, {"random", random, 1},
  };
  for (const Case& c : cases) {
    Rig rig({{0x0F, 0x100, {}}});
    rig.sink.unitTicks = 1920;
    // Five seconds back goes below zero: 9000 + 19200 - 450000 is -421800. The mask wraps it to 33
    // bits, as a PTS does; left negative, it would make Pes write no PTS and the step would never
    // reach the demuxer.
    for (int64_t pts : c.pts) rig.FeedPes(0x100, Pes(unit, pts & ((int64_t{1} << 33) - 1)));
    EXPECT_EQ(rig.sink.Gaps(), c.gaps) << c.what;
  }
  // Packets lost while the PTS are off the run: a gap, but no time to bridge.
  Rig rig({{0x0F, 0x100, {}}});
  rig.sink.unitTicks = 1920;
  for (int i = 0; i < 6; ++i) {
    if (i == 4) rig.counters[0x100] += 3;  // three packets lost
    rig.FeedPes(0x100, Pes(unit, random[i] & ((int64_t{1} << 33) - 1)));
  }
  // One gap for leaving the expected run and one for the lost packets. Random PTS give no usable
  // distance, so the second gap has a pts of -1.
  ASSERT_EQ(rig.sink.Gaps(), 2);
  EXPECT_EQ(std::find_if(rig.sink.events.rbegin(), rig.sink.events.rend(), [](const Event& e) { return e.gap; })->pts, -1);
}

// --- ADTS framing ---------------------------------------------------------

TEST(AdtsFrames, SkipsGarbageStripsCrcHeadersAndWaitsForSplitFrames) {
  std::vector<uint8_t> backlog;
  std::vector<Bytes> units;
  std::vector<int> rates;
  const AdtsFrameHandler collect = [&](const AdtsFrame& f) {
    units.emplace_back(f.payload, f.payload + f.size);
    rates.push_back(f.rate);
  };
  Bytes bytes = {0x00, 0xFF, 0x12};  // garbage, a false sync
  const Bytes a = AdtsFrameBytes(3, 2, 20, 0x11);
  const Bytes b = AdtsFrameBytes(4, 1, 30, 0x22, true);
  bytes.insert(bytes.end(), a.begin(), a.end());
  // Frame b stops after 15 of its 39 bytes, past its 9-byte header, so its length is known but the
  // piece must wait in the backlog for the next call.
  bytes.insert(bytes.end(), b.begin(), b.begin() + 15);
  SplitAdtsFrames(backlog, bytes.data(), bytes.size(), collect);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0], Bytes(20, 0x11));
  SplitAdtsFrames(backlog, b.data() + 15, b.size() - 15, collect);
  ASSERT_EQ(units.size(), 2u);
  // 30 bytes, not 32: the two CRC bytes count as header, not as payload.
  EXPECT_EQ(units[1], Bytes(30, 0x22));
  EXPECT_EQ(rates, (std::vector<int>{48000, 44100}));
  EXPECT_TRUE(backlog.empty());
}

}  // namespace
}  // namespace osmivane::srt
