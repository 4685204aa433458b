#pragma once
// Names and texts from outside (track names, NDI names, module strings) as
// the tools print them: control characters (C0, DEL and C1) and the
// backslash are escaped, so a name can neither forge a line of output nor
// move the terminal's cursor. Other UTF-8 passes unchanged.

#include <cstdio>
#include <string>
#include <string_view>

namespace osmivane::tools {

inline std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    char escaped[8];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", next);
      out += escaped;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// In double quotes, with a quote inside escaped too.
inline std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (char c : PrintableText(text)) out += c == '"' ? std::string("\\\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace osmivane::tools
