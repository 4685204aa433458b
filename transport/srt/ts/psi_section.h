#pragma once
// PSI section helpers shared by the tables of the muxer.

#include <cstddef>
#include <cstdint>

namespace osmivane::srt {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most
// significant bit first, no reflection, no final exclusive-or.
uint32_t Crc32Mpeg2(const uint8_t* data, size_t size);

// Completes a section of `size` bytes (CRC not yet included): writes its
// section_length into bytes 1..2 (keeping the upper 4 bits of byte 1) and
// appends the CRC, most significant byte first. `section` must have room for
// 4 more bytes. Gives the length with the CRC.
size_t FinishPsiSection(uint8_t* section, size_t size);

}  // namespace osmivane::srt
