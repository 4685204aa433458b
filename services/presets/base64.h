#pragma once
// Base64 in the standard alphabet of RFC 4648 ("+" and "/"), "=" padding to a
// multiple of four characters, no line breaks. Pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane {

std::string Base64Encode(const std::vector<uint8_t>& bytes);

// Strict: the length a multiple of four, every character in the alphabet but
// one or two "=" that end the text. The data-free low bits of the last
// character are not checked. `out` is cleared first and holds the bytes on
// success; an empty text decodes to no bytes.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& out);

}  // namespace osmivane
