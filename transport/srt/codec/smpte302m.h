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

}  // namespace osmivane::srt
