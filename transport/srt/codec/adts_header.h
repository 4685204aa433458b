#pragma once
// The 7-byte ADTS header (MPEG-4, AAC LC, no CRC) in front of each raw AAC
// access unit that the sender puts into its PES packets.

#include <cstddef>
#include <cstdint>

namespace osmivane::srt {

inline constexpr size_t kAdtsHeaderSize = 7;
inline constexpr size_t kAdtsMaxFrameSize = 8191;  // 13-bit frame_length

// The ISO/IEC 14496-3 sampling-frequency index of `rate`, or -1 when the
// table has no entry for it.
int AdtsSamplingIndex(int rate);

// The rate of a sampling-frequency index, or 0 for an index the table lacks.
int AdtsSamplingRate(int index);

// Writes the header of an ADTS frame carrying `payloadSize` bytes. False (and
// nothing written) when the rate has no index, the channel count is outside
// 1..7 or the frame would not fit the 13-bit length field.
bool WriteAdtsHeader(uint8_t* header, int rate, int channels, size_t payloadSize);

}  // namespace osmivane::srt
