#pragma once
// CutUtf8: the one rule for cutting a text to a byte count. A UTF-8 text cut
// inside a character is no longer valid UTF-8 (editors, hosts and receivers
// then show a replacement mark or refuse it), so the cut backs up to the start
// of the character it would split.
//
// Pure function: no allocation, safe on any thread.

#include <cstddef>
#include <string_view>

namespace osmivane {

// The first `maxBytes` bytes of `text` (all of it when shorter), less a last
// character that they hold only part of: so also a text that someone else cut
// to a buffer comes back valid. Bytes that are no UTF-8 are kept as bytes.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace osmivane
