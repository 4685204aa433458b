#pragma once
// Test helpers: transport streams for the receiver tests, built packet by
// packet with the test's own writer: one program, any tracks, tables every
// 100 ms, one PES per track per access unit, the packets in time order.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mpegts/ts_builder.h"
#include "transport/srt/codec/aac_encoder.h"
#include "transport/srt/codec/adts_header.h"
#include "transport/srt/codec/smpte302m.h"

namespace osmivane::test {

struct TestTrack {
  PmtEntry entry;
  double unitSeconds;                       // stream time per access unit
  std::function<Bytes(int unit)> makeUnit;  // the PES payload of unit n
};

// 302M 16-bit stereo... at 24 bits: a tone of `freq` Hz, 480 frames per unit.
inline TestTrack PcmTrack(uint16_t pid, int channels, double freq) {
  return {{0x06, pid, {0x05, 0x04, 'B', 'S', 'S', 'D'}}, 0.01, [channels, freq](int unit) {
            std::vector<float> planar(static_cast<size_t>(channels) * 480);
            for (int c = 0; c < channels; ++c) {
              for (int i = 0; i < 480; ++i) {
                planar[c * 480 + i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * (unit * 480 + i) / 48000));
              }
            }
            Bytes out(srt::Smpte302mSize(channels, 480));
            int counter = 0;
            srt::PackSmpte302m(counter, planar.data(), 480, channels, 480, out.data());
            return out;
          }};
}

// AAC-LC stereo at 48 kHz in ADTS, a tone of `freq` Hz, from the real encoder.
inline TestTrack AacTrack(uint16_t pid, double freq, int units) {
  auto frames = std::make_shared<std::vector<Bytes>>();
  std::string reason;
  auto encoder = srt::MakeAacEncoder(48000, 2, 128, reason);
  std::vector<float> tone(static_cast<size_t>(1024) * (units + 2) * 2);
  for (size_t i = 0; i < tone.size() / 2; ++i) {
    tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * i / 48000));
  }
  encoder->Encode(tone.data(), 1024 * (units + 2), [&](const uint8_t* d, size_t n) {
    Bytes f(srt::kAdtsHeaderSize + n);
    srt::WriteAdtsHeader(f.data(), 48000, 2, n);
    std::copy(d, d + n, f.begin() + srt::kAdtsHeaderSize);
    frames->push_back(std::move(f));
  });
  return {{0x0F, pid, {}}, 1024.0 / 48000, [frames](int unit) { return (*frames)[unit % frames->size()]; }};
}

// An MPEG-1 layer II track of plausible headers (not decodable audio).
inline TestTrack Mp2Track(uint16_t pid) {
  return {{0x03, pid, {}}, 0.024, [](int) {
            Bytes b(384, 0x00);
            b[0] = 0xFF;
            b[1] = 0xFD;
            b[2] = 0x84;
            b[3] = 0x00;
            return b;
          }};
}

// `seconds` of the stream; the message rate that plays it in real time.
struct TestStream {
  std::vector<Packet> packets;
  double messagesPerSecond = 0;
};

inline TestStream MakeStream(const std::vector<TestTrack>& tracks, double seconds) {
  std::vector<PmtEntry> entries;
  for (const TestTrack& t : tracks) entries.push_back(t.entry);
  const Bytes pat = PatSection(0x1000);
  const Bytes pmt = PmtSection(entries);
  std::map<uint16_t, int> counters;
  std::vector<int> nextUnit(tracks.size(), 0);
  TestStream s;
  double nextTables = 0;
  for (double t = 0; t < seconds; t += 0.001) {
    if (t >= nextTables) {
      for (auto& p : SectionPackets(0, pat, counters[0])) s.packets.push_back(p);
      for (auto& p : SectionPackets(0x1000, pmt, counters[0x1000])) s.packets.push_back(p);
      nextTables += 0.1;
    }
    for (size_t k = 0; k < tracks.size(); ++k) {
      const TestTrack& tr = tracks[k];
      while (nextUnit[k] * tr.unitSeconds <= t) {
        const int n = nextUnit[k]++;
        const int64_t pts = std::llround(9000 + n * tr.unitSeconds * 90000);
        for (auto& p : PesPackets(tr.entry.pid, Pes(tr.makeUnit(n), pts), counters[tr.entry.pid])) {
          s.packets.push_back(p);
        }
      }
    }
  }
  s.messagesPerSecond = static_cast<double>(s.packets.size()) / 7 / seconds;
  return s;
}

}  // namespace osmivane::test
