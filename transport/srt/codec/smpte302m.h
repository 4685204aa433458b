#pragma once
// SMPTE 302M packing: 24-bit PCM as AES3 subframe pairs in a PES payload.

#include <cstddef>
#include <cstdint>

namespace osmivane::srt {

// Bytes of one 302M payload of `frames` frames and `channels` (even, 2..8).
constexpr size_t Smpte302mSize(int channels, int frames) {
  return 4 + static_cast<size_t>(frames) * static_cast<size_t>(channels / 2) * 7;
}

// Packs `frames` frames of `channels` (even, 2..8) planar float channels
// (channel c of frame f at samples[c * stride + f]) into `out`, which must
// hold Smpte302mSize(channels, frames) bytes. `counter` is the AES3 frame
// counter (0..191): the frame where it is 0 carries the block-start bit; it
// runs on across calls. Samples are clamped to 24 bits; NaN becomes 0. Gives
// the bytes written, or 0 for a channel count the format cannot carry.
size_t PackSmpte302m(int& counter, const float* samples, size_t stride, int channels, int frames,
                     uint8_t* out);

// The AES3 data header of a received 302M payload.
struct Smpte302mHeader {
  size_t packetSize = 0;  // audio_packet_size: bytes of sample data after the header
  int channels = 0;       // 2, 4, 6 or 8
  int bits = 0;           // 16, 20 or 24
  size_t pairBytes = 0;   // 5, 6 or 7 per channel pair
  int frames = 0;         // whole frames in packetSize
};

// False when the payload cannot be read: fewer than 4 bytes, the reserved
// bits_per_sample code, or a packet size beyond the `size` bytes given.
bool ReadSmpte302mHeader(const uint8_t* payload, size_t size, Smpte302mHeader& header);

// Unpacks a received 302M payload of 16, 20 or 24 bits into planar floats
// (channel c of frame i at out[c * stride + i]; `out` holds header.channels
// rows of at least header.frames). The AES3 flag bits are ignored. Gives the
// frames unpacked, 0 when the payload cannot be read.
int UnpackSmpte302m(const uint8_t* payload, size_t size, float* out, size_t stride);

}  // namespace osmivane::srt
