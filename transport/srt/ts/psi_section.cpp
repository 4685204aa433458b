/*
 * Computes the checksum of PSI sections and closes a section with its length and that checksum.
 * FinishPsiSection relies on Crc32Mpeg2, whose table is built at compile time.
 */
#include "transport/srt/ts/psi_section.h"

#include <array>

namespace osmivane::srt {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    // The index stands in the top byte because bits leave from the most significant end.
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32Mpeg2(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

size_t FinishPsiSection(uint8_t* section, size_t size) {
  // section_length counts the bytes after the length field, the CRC included.
  const size_t length = size + 1;
  // With size 12, the 3 leading bytes are not counted and 4 CRC bytes are: 12 - 3 + 4 = 13, so
  // byte 2 becomes 0x0D.
  section[1] = static_cast<uint8_t>((section[1] & 0xF0) | ((length >> 8) & 0x0F));
  section[2] = static_cast<uint8_t>(length & 0xFF);
  // The checksum covers the length field, so the length has to be written first.
  const uint32_t crc = Crc32Mpeg2(section, size);
  section[size + 0] = static_cast<uint8_t>(crc >> 24);
  section[size + 1] = static_cast<uint8_t>(crc >> 16);
  section[size + 2] = static_cast<uint8_t>(crc >> 8);
  section[size + 3] = static_cast<uint8_t>(crc);
  return size + 4;
}

}  // namespace osmivane::srt
