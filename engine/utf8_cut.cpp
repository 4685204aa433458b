#include "engine/utf8_cut.h"

namespace osmivane {
namespace {

// A character has at most three bytes after its first.
constexpr size_t kMaxContinuationBytes = 3;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t cut = maxBytes;
  for (size_t back = 0; back < kMaxContinuationBytes && cut > 0 && IsContinuation(text[cut]); ++back) --cut;
  // Still inside a run of continuation bytes: no character starts nearby, so
  // the bytes are no UTF-8 and are cut where the count falls.
  if (IsContinuation(text[cut])) cut = maxBytes;
  return text.substr(0, cut);
}

}  // namespace osmivane
