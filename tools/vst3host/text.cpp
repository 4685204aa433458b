/*
 * Converts between UTF-8 and UTF-16, and between text and numbers, colours and ids, with functions
 * that keep no state. The parsers accept a text only as a whole and answer nullopt otherwise, so a
 * caller never gets a value from a partly read text. The UTF converters have no failure result:
 * Utf8ToUtf16 puts U+FFFD where it cannot decode.
 */
#include "tools/vst3host/text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace osmivane::host {

std::string Utf16ToUtf8(const int16_t* text, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    // Going through uint16_t avoids sign extension: 0xD83D is negative as int16_t and would widen
    // to 0xFFFFD83D.
    uint32_t c = static_cast<uint16_t>(text[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxUnits) {
      const uint32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example 0xE9 becomes the bytes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Kept when the byte starts no sequence or the text ends too soon. Only one byte is then
    // skipped, so a final E2 82 gives two U+FFFD.
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b >> 5) == 0x6 && i + 1 < text.size()) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((b >> 4) == 0xE && i + 2 < text.size()) {
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((b >> 3) == 0x1E && i + 3 < text.size()) {
      c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      len = 4;
    }
    i += len;
    if (c >= 0x10000) {
      c -= 0x10000;
      // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

void CopyUtf16(const std::string& text, int16_t* out, size_t units) {
  // There is no room even for the zero, and units - 1 below would wrap round.
  if (units == 0) return;
  const std::u16string wide = Utf8ToUtf16(text);
  // One unit is kept for the zero: "Stereo" into 5 units gives "Ster".
  const size_t n = wide.size() < units - 1 ? wide.size() : units - 1;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(wide[i]);
  out[n] = 0;
}

std::optional<double> ParseNumber(const std::string& text) {
  // strtod skips leading white space by itself, so it is refused here; trailing characters are
  // caught by the end check.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The finite check refuses "inf" and "nan", and also "1e999", which overflows to infinity.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus. A lone "+" leaves an empty range and gives none, as
  // does a value beyond 64 bits.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

std::optional<uint32_t> ParseColour(const std::string& text) {
  std::string hex = !text.empty() && text.front() == '#' ? text.substr(1) : text;
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (ec != std::errc() || ptr != hex.data() + hex.size()) return std::nullopt;
  // "#336699" gives 0xFF336699, while "80336699" keeps its own alpha. At most 8 digits get this
  // far, so the value fits 32 bits.
  return hex.size() == 6 ? (0xFF000000u | value) : value;
}

std::string HexId(const uint8_t* bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

std::string FormatNumber(double value) {
  char buffer[32];
  // 0.25 reads back at the first try, while 0.1 + 0.2 needs all 17 digits. 17 are enough for any
  // finite double; a NaN never compares equal and simply runs to the end.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower needs an unsigned char value; a negative char would be undefined behaviour.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace osmivane::host
