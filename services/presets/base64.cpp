/*
 * Converts between bytes and base64 text in groups of three bytes and four characters, each group
 * passing through one 24-bit integer. The decoder's lookup table is derived from the encoder's
 * alphabet at compile time, so the two directions cannot disagree.
 */
#include "services/presets/base64.h"

#include <array>

namespace osmivane {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> DecodeTable() {
  std::array<int8_t, 256> table{};
  // Zero is a valid digit (the letter A), so characters outside the alphabet, "=" included, need
  // -1.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecode = DecodeTable();

}  // namespace

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(v >> shift) & 0x3F];
  }
  const size_t left = bytes.size() - i;
  // One leftover byte 0x41 gives v = 0x410000, whose top two digits are both 16, hence "QQ==". Two
  // leftover bytes fill three digits and need one "=".
  if (left > 0) {
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    text += kAlphabet[(v >> 18) & 0x3F];
    text += kAlphabet[(v >> 12) & 0x3F];
    text += left == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

bool Base64Decode(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  for (size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    int padding = 0;
    // Padding counts only in the last group; an "=" elsewhere, or a third one, meets -1 in the
    // table and fails.
    if (last && text[group + 3] == '=') padding = text[group + 2] == '=' ? 2 : 1;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int digit = 0;
      if (k < 4 - padding) {
        digit = kDecode[static_cast<uint8_t>(text[group + static_cast<size_t>(k)])];
        if (digit < 0) {
          out.clear();
          return false;
        }
      }
      // Padding positions shift in zeros, so the data bytes sit at the same places in v as in a
      // full group.
      v = v << 6 | static_cast<uint32_t>(digit);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

}  // namespace osmivane
