// Damaged streams through the demuxer and the real decoding into the ring:
// each keeps playing (or plays nothing without harm) and shows what it lost
// as dropouts; none crashes or stalls.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "tests/srt_receiver/test_streams.h"
#include "transport/srt/receive_stream.h"
#include "transport/srt/ts/ts_demuxer.h"

namespace osmivane::srt {
namespace {

using osmivane::test::Packet;

constexpr uint16_t kAudio = 0x100;
constexpr double kSeconds = 2;

using Damage = std::function<void(std::vector<Packet>&)>;

// Applies `change` to every `every`-th packet of `pid` (counting from 1).
Damage OnEvery(uint16_t pid, int every, const std::function<void(Packet&)>& change) {
  // The closure keeps its own copy of `change`, because it runs long after the arguments of this
  // call are gone.
  return [=](std::vector<Packet>& packets) {
    int n = 0;
    for (Packet& p : packets) {
      // The PID test comes first, so packets of other PIDs do not advance n. With every = 40, the
      // 40th, 80th, 120th packet of that PID is changed.
      if (osmivane::test::ReadHeader(p).pid == pid && ++n % every == 0) change(p);
    }
  };
}

// Leaves the continuity counters of the kept packets as they were, so the demuxer meets a jump at
// each loss. Truncating a PES, below, hides that jump instead.
Damage DropEvery(uint16_t pid, int every) {
  return [=](std::vector<Packet>& packets) {
    std::vector<Packet> kept;
    int n = 0;
    for (Packet& p : packets) {
      if (osmivane::test::ReadHeader(p).pid == pid && ++n % every == 0) continue;
      kept.push_back(std::move(p));
    }
    packets = std::move(kept);
  };
}

// Drops the last packet of every tenth PES and renumbers the counters after
// it, so that only the PES is short, not the continuity.
Damage TruncateEveryTenthPes() {
  return [](std::vector<Packet>& packets) {
    std::vector<Packet> kept;
    int pes = 0;
    int counter = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      Packet p = packets[i];
      const auto h = osmivane::test::ReadHeader(p);
      if (h.pid != kAudio) {
        kept.push_back(p);
        continue;
      }
      if (h.unitStart) ++pes;
      // Looks past packets of other PIDs to the next audio packet: if that one starts a unit, or
      // none is left, this packet is the last of its PES.
      const bool lastOfPes = i + 1 == packets.size() || [&] {
        for (size_t k = i + 1; k < packets.size(); ++k) {
          const auto next = osmivane::test::ReadHeader(packets[k]);
          if (next.pid == kAudio) return next.unitStart;
        }
        return true;
      }();
      if (pes % 10 == 0 && lastOfPes) continue;
      // Reached only by kept packets, so the counter runs 0 to 15 and round again with no gap
      // where one was dropped. The mask keeps the upper four bits, which hold the scrambling and
      // adaptation field flags.
      p[3] = static_cast<uint8_t>((p[3] & 0xF0) | (counter++ & 15));
      kept.push_back(p);
    }
    packets = std::move(kept);
  };
}

// Replaces the PMT from the middle on with one that lists `entries`.
Damage ChangePmtHalfway(const std::vector<osmivane::test::PmtEntry>& entries) {
  return [=](std::vector<Packet>& packets) {
    const osmivane::test::Bytes pmt = osmivane::test::PmtSection(entries);
    int counter = 8;
    for (size_t i = packets.size() / 2; i < packets.size(); ++i) {
      // Takes only the first packet of the section, so `entries` must be few enough to fit into
      // one.
      if (osmivane::test::ReadHeader(packets[i]).pid == 0x1000) packets[i] = osmivane::test::SectionPackets(0x1000, pmt, counter)[0];
    }
  };
}

struct Case {
  const char* name;
  std::vector<osmivane::test::TestTrack> tracks;
  Damage damage;
  // Counted from 1: the last row asks for track 2 of a stream that has one.
  int chosen;
  int minDropouts, maxDropouts;
  double minPlayedShare;  // of the frames the undamaged stream gives
  size_t tracksAtEnd;
};

std::vector<Case> Cases() {
  const auto pcm = [] { return osmivane::test::PcmTrack(kAudio, 2, 440); };
  const auto aac = [] { return osmivane::test::AacTrack(kAudio, 997, 100); };
  // The fixed seed gives the same garbage on every run; the closure below advances its own copy of
  // the generator.
  std::mt19937 random(7);
  // The dropout bounds follow from the packet count: 3800 / 40 is 95 losses (80 to 100 allowed),
  // 3800 / 50 is 76 wrong counters (60 to 80) and 3800 / 60 is 63 flagged packets (50 to 70).
  // Changing kSeconds or the PCM track's format moves them all.
  return {
      {"clean", {pcm()}, [](auto&) {}, 1, 0, 0, 0.99, 1},
      {"bad CRC on later PMTs", {pcm()}, OnEvery(0x1000, 2, [](Packet& p) { p[20] ^= 0x55; }), 1, 0, 0, 0.99, 1},
      {"lost packets", {pcm()}, DropEvery(kAudio, 40), 1, 80, 100, 0.9, 1},  // about 3800 packets, one dropout per loss
      {"lost AAC packets", {aac()}, DropEvery(kAudio, 15), 1, 10, 40, 0.8, 1},
      {"wrong continuity", {pcm()}, OnEvery(kAudio, 50, [](Packet& p) { p[3] ^= 0x05; }), 1, 60, 80, 0.85, 1},
      {"transport errors", {pcm()}, OnEvery(kAudio, 60, [](Packet& p) { p[1] |= 0x80; }), 1, 50, 70, 0.9, 1},
      {"truncated PES", {pcm()}, TruncateEveryTenthPes(), 1, 0, 0, 0.85, 1},
      {"unknown stream types",
       {osmivane::test::TestTrack{{0x1B, 0x200, {}}, 0.04, [](int) { return osmivane::test::Bytes(500, 0); }}, pcm()},
       [](auto&) {}, 1, 0, 0, 0.99, 1},
      {"PMT change mid-stream", {pcm(), osmivane::test::PcmTrack(0x101, 8, 550)},
       ChangePmtHalfway({{0x06, 0x101, {0x05, 0x04, 'B', 'S', 'S', 'D'}}}), 1, 0, 1, 0.95, 1},
      {"garbage payloads",
       {pcm()},
       // an adaptation field length above 183 drops its packet: a dropout
       OnEvery(kAudio, 7, [random](Packet& p) mutable { for (size_t i = 4; i < 188; ++i) p[i] = uint8_t(random()); }),
       1, 0, 60, 0.5, 1},
      {"chosen track missing", {pcm()}, [](auto&) {}, 2, 0, 0, 0, 1},
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DamagedStream : public ::testing::TestWithParam<Case> {};

// Damages the whole stream first, then feeds it packet by packet through the demuxer into the
// ring. Nothing reads the ring, so its write position is the total of frames played.
TEST_P(DamagedStream, KeepsPlayingAndCountsWhatWasLost) {
  const Case& c = GetParam();
  osmivane::test::TestStream s = osmivane::test::MakeStream(c.tracks, kSeconds);
  c.damage(s.packets);
  auto ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  playout.hostRate.store(48000.0);
  ReceiveStream stream(*ring, playout);
  TsDemuxer demuxer;
  // Chosen before the first packet, so that no audio passes under another choice.
  demuxer.ChooseTrack(c.chosen);
  for (const Packet& p : s.packets) demuxer.ParsePacket(p.data(), stream);

  EXPECT_GE(playout.dropouts.load(), c.minDropouts) << c.name;
  EXPECT_LE(playout.dropouts.load(), c.maxDropouts) << c.name;
  // For a share of 0.9 this asks for 0.9 * 96000 - 1024 = 85376 frames. A share of 0 gives a
  // negative bound, which holds even if nothing was played.
  EXPECT_GE(static_cast<double>(ring->WritePos()), c.minPlayedShare * kSeconds * 48000 - 1024) << c.name;
  // At most 105600 frames, a tenth above the stream's length, so audio played twice or overlong
  // filling of gaps shows up too.
  EXPECT_LE(ring->WritePos(), static_cast<uint64_t>(kSeconds * 48000 * 1.1)) << c.name;
  EXPECT_EQ(demuxer.Tracks().size(), c.tracksAtEnd) << c.name;
  EXPECT_TRUE(stream.DecoderError().empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStream, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           // Test names may hold only letters, digits and underscores, so "PMT
                           // change mid-stream" becomes PMT_change_mid_stream. Two rows must not
                           // end up with the same name.
                           std::string n;
                           for (const char* p = i.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

}  // namespace
}  // namespace osmivane::srt
