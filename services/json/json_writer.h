#pragma once
// The one writing primitive the program needs: a byte string as a JSON string
// literal. Documents are assembled by their writers from literal text,
// decimal integers and quoted strings; there is no general serializer.
//
// Escapes the quotation mark, the backslash and every byte below 0x20 (line
// feed, carriage return and tab by their short forms, the others as \u00xx
// in lower case); every other byte, the solidus, 0x7F and bytes from 0x80 up
// included, is copied unchanged. Reading the result back with ParseJson
// gives the same bytes. Pure function: safe on any thread.

#include <string>
#include <string_view>

namespace osmivane {

std::string JsonQuote(std::string_view text);

}  // namespace osmivane
