/*
 * Reads the text left to right with one index: blanks, an optional sign, blanks, whole digits,
 * then an optional separator and fraction. The sign and the limits come last.
 */
#include "editor/controls/parse_typed_number.h"

namespace osmivane {

namespace {

constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

}  // namespace

std::optional<double> ParseTypedNumber(std::string_view text, double minimum, double maximum) {
  size_t i = 0;
  SkipBlanks(text, i);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  } else if (text.substr(i, kMinusSign.size()) == kMinusSign) {
    negative = true;
    // The sign takes three bytes in UTF-8, and all of them must be skipped to reach the digits.
    i += kMinusSign.size();
  }
  SkipBlanks(text, i);
  double value = 0.0;
  bool digits = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10.0 + (text[i] - '0');
    digits = true;
  }
  // A separator counts only with something after it.
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    // ".5" goes on and gives 0.5, ".x" ends here, and "5.x" already has a digit and gives 5.
    if (!digits && !IsDigit(text[i])) return std::nullopt;
    double weight = 0.1;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // For "2,75" this adds 0.7 and then 0.05 to the 2.
      value += weight * (text[i] - '0');
      weight *= 0.1;
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  // Negated before the limits are applied: "-5" within 0 to 10 gives 0.
  if (negative) value = -value;
  if (value > maximum) return maximum;
  if (value < minimum) return minimum;
  return value;
}

}  // namespace osmivane
