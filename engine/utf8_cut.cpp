#include "engine/utf8_cut.h"

namespace osmivane {
namespace {

// A character has at most three bytes after its first.
constexpr size_t kMaxContinuationBytes = 3;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte count a character announces in its first byte; 1 for ASCII and
// for bytes that start no UTF-8 character.
size_t SequenceLength(char first) {
  const auto b = static_cast<unsigned char>(first);
  if (b >= 0xC0 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF7) return 4;
  return 1;
}

}  // namespace

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  text = text.substr(0, maxBytes);
  size_t start = text.size();
  for (size_t back = 0; back <= kMaxContinuationBytes && start > 0; ++back) {
    --start;
    if (!IsContinuation(text[start])) break;
  }
  // No first byte within reach: no UTF-8 there, the bytes stay.
  if (start == text.size() || IsContinuation(text[start])) return text;
  return start + SequenceLength(text[start]) > text.size() ? text.substr(0, start) : text;
}

}  // namespace osmivane
