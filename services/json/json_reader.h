#pragma once
// The program's own strict JSON reader for the small documents of the update
// check (its feed and its cache file).
//
// Strict: exactly one value with optional space, tab, line feed or carriage
// return around it; no comments, no byte-order mark, no trailing bytes;
// containers nest at most 8 deep below the root, so no input can exhaust the
// stack. Strings are copied as bytes (UTF-8 is not validated); \u escapes
// become UTF-8, surrogates must come in pairs. Numbers follow the JSON
// grammar and convert to the nearest double with "." as separator whatever
// the locale; a magnitude beyond a double's range gives an infinity of that
// sign (one too small gives a zero of that sign), never an unspecified value,
// so callers' range checks see it.
//
// Failures are values: malformed input gives no value, nothing is thrown and
// no partly built value escapes. One pass over the text; the callers bound
// its length (65536 bytes) before they parse. No shared state: safe on any
// thread.

#include <optional>
#include <string_view>

#include "services/json/json_value.h"

namespace osmivane {

// Containers at this depth may only be empty; the root is at depth 0.
inline constexpr int kJsonMaxDepth = 8;

std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace osmivane
