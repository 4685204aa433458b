/*
 * Converts between sampling rates and their ADTS indexes, which are positions in one table, and
 * packs the header fields bit by bit.
 */
#include "transport/srt/codec/adts_header.h"

#include <iterator>

namespace osmivane::srt {
namespace {

constexpr int kSamplingRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace

int AdtsSamplingIndex(int rate) {
  for (int i = 0; i < static_cast<int>(std::size(kSamplingRates)); ++i) {
    if (kSamplingRates[i] == rate) return i;
  }
  return -1;
}

int AdtsSamplingRate(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kSamplingRates)) ? kSamplingRates[index] : 0;
}

bool WriteAdtsHeader(uint8_t* h, int rate, int channels, size_t payloadSize) {
  const int index = AdtsSamplingIndex(rate);
  const size_t frame = payloadSize + kAdtsHeaderSize;
  // All checks come before the first write, so a refusal leaves the buffer untouched.
  if (index < 0 || channels < 1 || channels > 7 || frame > kAdtsMaxFrameSize) return false;
  h[0] = 0xFF;
  h[1] = 0xF1;  // syncword end, MPEG-4, layer 0, protection_absent
  // Example for 48000 Hz, 2 channels and 364 payload bytes: index 3 and frame 371 make h[2] to
  // h[5] 0x4C, 0x80, 0x2E, 0x7F.
  h[2] = static_cast<uint8_t>(0x40 | (index << 2) | (channels >> 2));  // profile 1 = AAC LC
  h[3] = static_cast<uint8_t>(((channels & 3) << 6) | (frame >> 11));
  h[4] = static_cast<uint8_t>((frame >> 3) & 0xFF);
  h[5] = static_cast<uint8_t>(((frame & 7) << 5) | 0x1F);
  h[6] = 0xFC;  // buffer fullness 0x7FF, one raw data block
  return true;
}

}  // namespace osmivane::srt
