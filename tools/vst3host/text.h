#pragma once
// Text helpers of the host: UTF-8 and the ABI's UTF-16, numbers and colours
// as typed on the command line.

#include <cstdint>
#include <optional>
#include <string>

namespace osmivane::host {

// UTF-16 of at most maxUnits units (stops at a zero) to UTF-8.
std::string Utf16ToUtf8(const int16_t* text, size_t maxUnits);
std::u16string Utf8ToUtf16(const std::string& text);
// Copies UTF-8 into a fixed UTF-16 field of `units` units, always terminated.
void CopyUtf16(const std::string& text, int16_t* out, size_t units);
// A fixed char field to text (stops at a zero or at the end).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// A whole-string decimal number; none when anything else is in the text.
std::optional<double> ParseNumber(const std::string& text);
std::optional<int64_t> ParseInteger(const std::string& text);
// "RRGGBB" (alpha 0xFF) or "AARRGGBB", an optional leading '#', as ARGB.
std::optional<uint32_t> ParseColour(const std::string& text);
// 16 bytes as 32 upper-case hex digits.
std::string HexId(const uint8_t* bytes);
// Shortest text that reads back as the same double ("0.25", "1", "1e-07").
std::string FormatNumber(double value);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

}  // namespace osmivane::host
