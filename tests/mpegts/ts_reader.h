#pragma once
// Test helpers: capture of the muxer's packets and messages, and a small
// transport-stream reader written from the standard, independent of the
// code under test (its own CRC, its own header parsing).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "transport/srt/ts/ts_message_sink.h"
#include "transport/srt/ts/ts_packet_sink.h"

namespace osmivane::test {

using Packet = std::vector<uint8_t>;

struct PacketCapture final : srt::TsPacketSink {
  void SendPacket(const uint8_t* p) override { packets.emplace_back(p, p + 188); }
  std::vector<Packet> packets;
};

struct MessageCapture final : srt::TsMessageSink {
  void SendMessage(const uint8_t* d, size_t n) override { messages.emplace_back(d, d + n); }
  std::vector<Packet> Packets() const {
    std::vector<Packet> out;
    for (const auto& m : messages) {
      for (size_t i = 0; i + 188 <= m.size(); i += 188) out.emplace_back(m.begin() + i, m.begin() + i + 188);
    }
    return out;
  }
  std::vector<Packet> messages;
};

// Bit by bit, straight from the definition of CRC-32/MPEG-2.
inline uint32_t ReferenceCrc(const uint8_t* d, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    for (int b = 7; b >= 0; --b) {
      const bool in = ((d[i] >> b) & 1) != ((crc >> 31) & 1);
      crc <<= 1;
      if (in) crc ^= 0x04C11DB7u;
    }
  }
  return crc;
}

struct TsHeader {
  bool unitStart = false;
  int pid = 0;
  int afc = 0;  // adaptation_field_control
  int cc = 0;
  size_t afLength = 0;   // adaptation_field_length byte (0 when absent)
  bool hasAf = false;
  bool hasPcr = false;
  uint64_t pcrBase = 0;
  size_t payloadOffset = 4;
};

inline TsHeader ReadHeader(const Packet& p) {
  TsHeader h;
  h.unitStart = (p[1] & 0x40) != 0;
  h.pid = (p[1] & 0x1F) << 8 | p[2];
  h.afc = (p[3] >> 4) & 3;
  h.cc = p[3] & 0x0F;
  if (h.afc & 2) {
    h.hasAf = true;
    h.afLength = p[4];
    h.payloadOffset = 5 + h.afLength;
    if (h.afLength > 0 && (p[5] & 0x10)) {
      h.hasPcr = true;
      h.pcrBase = uint64_t{p[6]} << 25 | uint64_t{p[7]} << 17 | uint64_t{p[8]} << 9 | uint64_t{p[9]} << 1 |
                  (p[10] >> 7);
    }
  }
  return h;
}

// The PCR bases of `pid` in stream order.
inline std::vector<uint64_t> PcrBases(const std::vector<Packet>& packets, int pid) {
  std::vector<uint64_t> out;
  for (const auto& p : packets) {
    const TsHeader h = ReadHeader(p);
    if (h.pid == pid && h.hasPcr) out.push_back(h.pcrBase);
  }
  return out;
}

// The largest step between successive PCRs of `pid` in 90 kHz ticks, across
// the 2^33 wrap; broadcast analysers flag a stream whose PCRs lie more than
// 40 ms (3600 ticks) apart. 0 with fewer than two PCRs.
inline uint64_t LargestPcrGap(const std::vector<Packet>& packets, int pid) {
  const std::vector<uint64_t> bases = PcrBases(packets, pid);
  uint64_t largest = 0;
  for (size_t i = 1; i < bases.size(); ++i) {
    const uint64_t gap = (bases[i] - bases[i - 1]) & ((uint64_t{1} << 33) - 1);
    if (gap > largest) largest = gap;
  }
  return largest;
}

// The section of a PSI packet (pointer field 0), CRC included.
inline std::vector<uint8_t> SectionOf(const Packet& p) {
  const size_t start = 5 + p[4];
  const size_t length = ((p[start + 1] & 0x0F) << 8 | p[start + 2]) + 3;
  return std::vector<uint8_t>(p.begin() + start, p.begin() + start + length);
}

inline bool SectionCrcOk(const std::vector<uint8_t>& s) {
  if (s.size() < 4) return false;
  const size_t n = s.size() - 4;
  const uint32_t stored = uint32_t{s[n]} << 24 | uint32_t{s[n + 1]} << 16 | uint32_t{s[n + 2]} << 8 | s[n + 3];
  return ReferenceCrc(s.data(), n) == stored;
}

inline uint64_t ReadPts(const uint8_t* p) {
  return uint64_t{(p[0] >> 1) & 7u} << 30 | uint64_t{p[1]} << 22 | uint64_t{static_cast<uint8_t>(p[2] >> 1)} << 15 |
         uint64_t{p[3]} << 7 | (p[4] >> 1);
}

// Whole PES packets of one PID, reassembled from the packets.
inline std::vector<std::vector<uint8_t>> CollectPes(const std::vector<Packet>& packets, int pid) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& p : packets) {
    const TsHeader h = ReadHeader(p);
    if (h.pid != pid || !(h.afc & 1)) continue;
    if (h.unitStart) out.emplace_back();
    if (out.empty()) continue;
    out.back().insert(out.back().end(), p.begin() + h.payloadOffset, p.end());
  }
  return out;
}

inline std::string HexOf(const std::vector<uint8_t>& v) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ' ';
    s += digits[v[i] >> 4];
    s += digits[v[i] & 15];
  }
  return s;
}

}  // namespace osmivane::test
