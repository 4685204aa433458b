#pragma once
// Test helper: unpacks an SMPTE 302M payload (24-bit) as the standard lays it
// out, for checks that do not go through the packer's own code.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace osmivane::test {

struct Unpacked302m {
  int channels = 0;
  int bits = 0;
  size_t packetSize = 0;
  std::vector<int32_t> samples;  // interleaved, sign-extended 24-bit values
  std::vector<bool> blockStart;  // per frame: the F bit of its first pair
};

inline uint8_t Rev(uint8_t x) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r |= ((x >> i) & 1) << (7 - i);
  return r;
}

inline int32_t SignExtend24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }

inline Unpacked302m Unpack302m(const uint8_t* d, size_t n) {
  Unpacked302m u;
  u.packetSize = d[0] << 8 | d[1];
  u.channels = (d[2] >> 6) * 2 + 2;
  u.bits = ((d[3] >> 4) & 3) * 4 + 16;
  const size_t pairs = u.channels / 2;
  for (size_t off = 4; off + 7 * pairs <= n; off += 7 * pairs) {
    u.blockStart.push_back((d[off + 3] & 0x10) != 0);
    for (size_t j = 0; j < pairs; ++j) {
      const uint8_t* o = d + off + 7 * j;
      const uint32_t a = Rev(o[0]) | Rev(o[1]) << 8 | Rev(o[2]) << 16;
      const uint32_t b = (Rev(o[3]) >> 4) | Rev(o[4]) << 4 | Rev(o[5]) << 12 | (Rev(o[6]) & 0x0F) << 20;
      u.samples.push_back(SignExtend24(a));
      u.samples.push_back(SignExtend24(b));
    }
  }
  return u;
}

}  // namespace osmivane::test
