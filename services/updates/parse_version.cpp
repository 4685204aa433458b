/*
 * Walks the text once with a shared cursor, reading digit runs and full stops in turn, and gives
 * up at the first byte that does not fit.
 */
#include "services/updates/parse_version.h"

namespace quorvellan::updates {
namespace {

constexpr size_t kMaxDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one part at `at`, leaving `at` after its last digit.
std::optional<int32_t> ReadPart(std::string_view text, size_t& at) {
  int32_t value = 0;
  size_t digits = 0;
  while (at < text.size() && IsDigit(text[at])) {
    // Stopping at a fifth digit keeps the value at 9999 or less, so it cannot overflow.
    if (++digits > kMaxDigits) return std::nullopt;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Version> ParseVersion(std::string_view text) {
  Version version{};
  size_t at = 0;
  for (size_t part = 0; part < version.size(); ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const auto value = ReadPart(text, at);
    if (!value) return std::nullopt;
    version[part] = *value;
  }
  if (at != text.size()) return std::nullopt;
  return version;
}

}  // namespace quorvellan::updates
