/*
 * Converts between planar floats and SMPTE 302M payloads: a 4-byte header, then channel pairs
 * interleaved frame by frame. Packing always writes 24-bit samples, while unpacking takes the
 * width from the header. AES3 sends the least significant bit first, so both directions reverse
 * the bits of each data byte; the header bytes stay as they are.
 */
#include "transport/srt/codec/smpte302m.h"

#include <array>
#include <cmath>

#include "transport/srt/ts/ts_constants.h"

namespace osmivane::srt {
namespace {

constexpr double kFullScale = 8388608.0;  // 2^23
// The largest 24-bit value is 2^23 - 1. Without this limit 1.0 would scale to 0x800000, which
// reads back as negative full scale.
constexpr double kMaxSample = 1.0 - 1.0 / kFullScale;

constexpr std::array<uint8_t, 256> MakeReverseTable() {
  std::array<uint8_t, 256> t{};
  for (int x = 0; x < 256; ++x) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((x >> b) & 1) << (7 - b);
    t[x] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kReverse = MakeReverseTable();

// The 8 bits of x in reverse order (AES3 sends each byte least significant bit first).
uint8_t Reverse(uint8_t x) { return kReverse[x]; }

// The sample as a 24-bit two's-complement value in the low bits.
uint32_t To24(float v) {
  // NaN passes both range comparisons below, and converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  double d = v;
  if (d < -1.0) d = -1.0;
  if (d > kMaxSample) d = kMaxSample;
  // Nearest, halves away from zero: truncation after adding a signed half.
  const double scaled = d * kFullScale;
  // For example 0.5 gives 0x400000, and -1.0 gives -8388608, masked to 0x800000.
  const auto i = static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
  return static_cast<uint32_t>(i) & 0xFFFFFF;
}

// Lays out 56 bits in wire order: 24 of a, 4 flags, 24 of b, 4 flags. Only the first flag group
// can be nonzero.
void PackPair(uint32_t a, uint32_t b, bool blockStart, uint8_t* o) {
  o[0] = Reverse(static_cast<uint8_t>(a));
  o[1] = Reverse(static_cast<uint8_t>(a >> 8));
  o[2] = Reverse(static_cast<uint8_t>(a >> 16));
  // This byte is shared: the high half holds a's flags, the low half the lowest four bits of b.
  // After reversal 0x10 is the last of the four flags.
  o[3] = static_cast<uint8_t>(Reverse(static_cast<uint8_t>((b & 0x0F) << 4)) | (blockStart ? 0x10 : 0));
  o[4] = Reverse(static_cast<uint8_t>(b >> 4));
  o[5] = Reverse(static_cast<uint8_t>(b >> 12));
  o[6] = Reverse(static_cast<uint8_t>((b >> 20) & 0x0F));
}

// The bits of `bytes` in wire order (each byte reversed), least significant
// bit of the first byte first; at most 7 bytes.
uint64_t WireBits(const uint8_t* b, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= uint64_t{Reverse(b[i])} << (8 * i);
  return v;
}

float SampleOf(uint64_t bits, int width) {
  const uint32_t raw = static_cast<uint32_t>(bits & ((uint64_t{1} << width) - 1));
  // Moving the sample to the top puts its sign bit in bit 31, so one scale fits all widths: 16-bit
  // 0x4000 becomes 0x40000000, or 0.5.
  const auto top = static_cast<int32_t>(raw << (32 - width));
  return static_cast<float>(top * (1.0 / 2147483648.0));
}

}  // namespace

bool ReadSmpte302mHeader(const uint8_t* p, size_t n, Smpte302mHeader& h) {
  if (n < 4) return false;
  const int bitsCode = (p[3] >> 4) & 3;
  h.packetSize = static_cast<size_t>(p[0] << 8 | p[1]);
  // packetSize is already set here, so the header is meaningful only after a true result.
  if (bitsCode == 3 || n < h.packetSize + 4) return false;
  const int pairs = (p[2] >> 6) + 1;
  h.channels = 2 * pairs;
  h.bits = 16 + 4 * bitsCode;
  h.pairBytes = static_cast<size_t>(5 + bitsCode);
  // Rounds down, so bytes that do not fill a whole frame are ignored.
  h.frames = static_cast<int>(h.packetSize / (static_cast<size_t>(pairs) * h.pairBytes));
  return true;
}

int UnpackSmpte302m(const uint8_t* p, size_t n, float* out, size_t stride) {
  Smpte302mHeader h;
  if (!ReadSmpte302mHeader(p, n, h)) return 0;
  const int width = h.bits;
  const uint8_t* d = p + 4;
  for (int i = 0; i < h.frames; ++i) {
    for (int c = 0; c < h.channels; c += 2) {
      // first sample, its 4 flag bits, the second sample, its 4 flag bits
      const uint64_t bits = WireBits(d, h.pairBytes);
      out[c * stride + i] = SampleOf(bits, width);
      // The second sample starts after the first and its flags: at bit 24 for 20-bit audio.
      out[(c + 1) * stride + i] = SampleOf(bits >> (width + 4), width);
      d += h.pairBytes;
    }
  }
  return h.frames;
}

size_t PackSmpte302m(int& counter, const float* samples, size_t stride, int channels, int frames,
                     uint8_t* out) {
  if (channels < 2 || channels > 8 || channels % 2 != 0 || frames < 0) return 0;
  const int pairs = channels / 2;
  const uint32_t packetSize = static_cast<uint32_t>(frames * pairs * 7) & 0xFFFF;
  // Stereo with 240 frames has 1680 data bytes, so the header is 06 90 00 20.
  const uint32_t header = packetSize << 16 | static_cast<uint32_t>((channels - 2) / 2) << 14 |
                          2u << 4;  // 24 bits per sample
  out[0] = static_cast<uint8_t>(header >> 24);
  out[1] = static_cast<uint8_t>(header >> 16);
  out[2] = static_cast<uint8_t>(header >> 8);
  out[3] = static_cast<uint8_t>(header);
  uint8_t* o = out + 4;
  for (int f = 0; f < frames; ++f) {
    // Taken once per frame, so every pair of that frame carries the same block-start bit.
    const bool blockStart = counter == 0;
    for (int j = 0; j < pairs; ++j) {
      PackPair(To24(samples[(2 * j) * stride + f]), To24(samples[(2 * j + 1) * stride + f]),
               blockStart, o);
      o += 7;
    }
    counter = counter + 1 >= kAes3BlockFrames ? 0 : counter + 1;
  }
  return Smpte302mSize(channels, frames);
}

}  // namespace osmivane::srt
