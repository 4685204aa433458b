#pragma once
// Test helpers that write transport packets, sections and PES packets by
// hand, for streams the muxer never makes (several tracks, long tables,
// damage). Written from the standard with the reader's own CRC.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/mpegts/ts_reader.h"

namespace osmivane::testing {

using Bytes = std::vector<uint8_t>;

struct PmtEntry {
  uint8_t type;
  uint16_t pid;
  Bytes descriptors;
};

// A whole PSI section (table_id, ids, version 0, current) with its CRC.
inline Bytes Section(uint8_t tableId, uint16_t idExtension, const Bytes& body, bool current = true) {
  Bytes s = {tableId, 0xB0, 0x00, static_cast<uint8_t>(idExtension >> 8), static_cast<uint8_t>(idExtension),
             static_cast<uint8_t>(0xC0 | (current ? 1 : 0)), 0x00, 0x00};
  s.reserve(s.size() + body.size() + 4);  // also keeps GCC 12's -Warray-bounds false positive quiet
  s.insert(s.end(), body.begin(), body.end());
  const size_t length = s.size() - 3 + 4;
  s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
  s[2] = static_cast<uint8_t>(length);
  const uint32_t crc = ReferenceCrc(s.data(), s.size());
  for (int k = 3; k >= 0; --k) s.push_back(static_cast<uint8_t>(crc >> (8 * k)));
  return s;
}

inline Bytes PatSection(uint16_t pmtPid) {
  return Section(0x00, 1, {0x00, 0x01, static_cast<uint8_t>(0xE0 | (pmtPid >> 8)), static_cast<uint8_t>(pmtPid)});
}

inline Bytes PmtSection(const std::vector<PmtEntry>& entries, uint16_t pcrPid = 0x100) {
  Bytes body = {static_cast<uint8_t>(0xE0 | (pcrPid >> 8)), static_cast<uint8_t>(pcrPid), 0xF0, 0x00};
  for (const PmtEntry& e : entries) {
    body.push_back(e.type);
    body.push_back(static_cast<uint8_t>(0xE0 | (e.pid >> 8)));
    body.push_back(static_cast<uint8_t>(e.pid));
    body.push_back(static_cast<uint8_t>(0xF0 | (e.descriptors.size() >> 8)));
    body.push_back(static_cast<uint8_t>(e.descriptors.size()));
    body.insert(body.end(), e.descriptors.begin(), e.descriptors.end());
  }
  return Section(0x02, 1, body);
}

// One packet: header, an adaptation field of stuffing where the payload is
// short or a discontinuity is flagged, then the payload (cut to fit).
inline Packet MakePacket(uint16_t pid, int counter, bool unitStart, const Bytes& payload,
                         bool discontinuity = false) {
  Packet p(188, 0xFF);
  p[0] = 0x47;
  p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8));
  p[2] = static_cast<uint8_t>(pid);
  const size_t n = payload.size() < 184 ? payload.size() : 184;
  const bool adaptation = n < 184 || discontinuity;
  const size_t room = discontinuity ? 182 : adaptation ? 183 : 184;
  const size_t take = n < room ? n : room;
  p[3] = static_cast<uint8_t>((adaptation ? 0x30 : 0x10) | (counter & 15));
  if (adaptation) {
    p[4] = static_cast<uint8_t>(183 - take);
    if (p[4] > 0) p[5] = discontinuity ? 0x80 : 0x00;
  }
  std::copy(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(take), p.end() - static_cast<std::ptrdiff_t>(take));
  return p;
}

// A section spread over as many packets as it needs (pointer field 0).
inline std::vector<Packet> SectionPackets(uint16_t pid, const Bytes& section, int& counter) {
  Bytes rest = {0x00};
  rest.insert(rest.end(), section.begin(), section.end());
  std::vector<Packet> out;
  for (size_t at = 0; at < rest.size(); at += 184) {
    const size_t n = rest.size() - at < 184 ? rest.size() - at : 184;
    out.push_back(MakePacket(pid, counter++, at == 0, Bytes(rest.begin() + at, rest.begin() + at + n)));
  }
  return out;
}

// A PES packet: start code, stream id, length (0 = unbounded), PTS (-1 none).
inline Bytes Pes(const Bytes& data, int64_t pts, bool withLength = true, uint8_t streamId = 0xC0) {
  const size_t header = pts >= 0 ? 5 : 0;
  const size_t length = withLength ? 3 + header + data.size() : 0;
  Bytes b = {0x00, 0x00, 0x01, streamId, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x84,
             static_cast<uint8_t>(pts >= 0 ? 0x80 : 0x00), static_cast<uint8_t>(header)};
  if (pts >= 0) {
    const uint64_t t = static_cast<uint64_t>(pts);
    b.push_back(static_cast<uint8_t>(0x21 | ((t >> 29) & 0x0E)));
    b.push_back(static_cast<uint8_t>(t >> 22));
    b.push_back(static_cast<uint8_t>(((t >> 14) & 0xFE) | 1));
    b.push_back(static_cast<uint8_t>(t >> 7));
    b.push_back(static_cast<uint8_t>(((t << 1) & 0xFE) | 1));
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A PES spread over packets of one PID.
inline std::vector<Packet> PesPackets(uint16_t pid, const Bytes& pes, int& counter) {
  std::vector<Packet> out;
  for (size_t at = 0; at < pes.size(); at += 184) {
    const size_t n = pes.size() - at < 184 ? pes.size() - at : 184;
    out.push_back(MakePacket(pid, counter++, at == 0, Bytes(pes.begin() + at, pes.begin() + at + n)));
  }
  return out;
}

// An ADTS frame (no CRC) carrying `size` payload bytes of `fill`.
inline Bytes AdtsFrameBytes(int samplingIndex, int channels, size_t size, uint8_t fill = 0x21,
                            bool withCrc = false) {
  const size_t header = withCrc ? 9 : 7;
  const size_t frame = header + size;
  Bytes b = {0xFF, static_cast<uint8_t>(withCrc ? 0xF0 : 0xF1),
             static_cast<uint8_t>(0x40 | (samplingIndex << 2) | (channels >> 2)),
             static_cast<uint8_t>(((channels & 3) << 6) | (frame >> 11)), static_cast<uint8_t>(frame >> 3),
             static_cast<uint8_t>(((frame & 7) << 5) | 0x1F), 0xFC};
  if (withCrc) {
    b.push_back(0xAB);
    b.push_back(0xCD);
  }
  b.insert(b.end(), size, fill);
  return b;
}

}  // namespace osmivane::testing
