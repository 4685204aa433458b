#include "transport/srt/srt_url.h"

#include <algorithm>

namespace osmivane::srt {
namespace {

constexpr std::string_view kScheme = "srt://";
// Largest value of "latency" read as milliseconds; above it, microseconds.
constexpr int32_t kLargestLatencyMs = 8000;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsControl(char c) {
  // A plain char may be signed; without the cast, the bytes of UTF-8 text from 0x80 up would be
  // negative and count as control bytes.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool HasControlByte(std::string_view text) { return std::any_of(text.begin(), text.end(), IsControl); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string text) {
  // The lambda picks the char overload; the bare name would be ambiguous here.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return LowerAscii(c); });
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // No digit has the value -1, so PercentDecode can tell a bad escape from "0".
  return -1;
}

// "%" and the byte in two upper-case hexadecimal digits.
void AppendEscape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that the shift gives a table index from 0 to 15: byte 0xE9 becomes "%E9".
  const auto byte = static_cast<unsigned char>(c);
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool HasScheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // Only the text is lowered, so kScheme itself has to stay in lower case.
    if (LowerAscii(text[i]) != kScheme[i]) return false;
  }
  return true;
}

// 1 to 9 decimal digits, no sign or space; fits in 32 bits.
std::optional<int32_t> ParseDigits(std::string_view text) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return std::nullopt;
  }
  int32_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::optional<int32_t> ParsePort(std::string_view text) {
  const auto value = ParseDigits(text);
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseLatency(std::string_view text) {
  const auto value = ParseDigits(text);
  if (!value) return std::nullopt;
  // The limit itself still reads as milliseconds: 8000 stays 8000, while 120000 becomes 120 and
  // 8001 becomes 8.
  if (*value <= kLargestLatencyMs) return value;
  return (*value + 500) / 1000;  // microseconds to the nearest millisecond
}

struct HostAndPort {
  std::string_view host;
  std::optional<std::string_view> port;
};

// Splits without decoding or checking either part. "[::1]:9000" gives "::1" and "9000"; "host:"
// gives a port that is present but empty, which ParsePort then refuses.
HostAndPort SplitHostAndPort(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // An unclosed bracket leaves the whole text as the host, bracket included.
    if (close == std::string_view::npos) return {text, std::nullopt};
    HostAndPort result{text.substr(1, close - 1), std::nullopt};
    if (close + 1 < text.size() && text[close + 1] == ':') result.port = text.substr(close + 2);
    return result;
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {text, std::nullopt};
  // Two or more colons without brackets mean a bare IPv6 address: "fe80::1" is all host, and its
  // last group is not taken for a port.
  if (text.find(':', colon + 1) != std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// A decoded text that may reach a socket option or name resolution.
std::optional<std::string> DecodeSafeText(std::string_view text) {
  // The check has to follow decoding, since "%00" holds no control byte until then.
  std::string decoded = PercentDecode(text);
  if (HasControlByte(decoded)) return std::nullopt;
  return decoded;
}

// Reads one "key=value" piece; a piece without "=" and an unknown key are skipped. When a key
// comes twice, the later usable value wins, and a refused one leaves the earlier value standing.
void ReadQueryPiece(std::string_view piece, SrtUrl& url) {
  const size_t equals = piece.find('=');
  if (equals == std::string_view::npos) return;
  const std::string key = LowerAscii(PercentDecode(piece.substr(0, equals)));
  const std::string_view value = piece.substr(equals + 1);
  if (key == "streamid") {
    if (auto text = DecodeSafeText(value)) url.streamId = std::move(*text);
  } else if (key == "passphrase") {
    if (auto text = DecodeSafeText(value)) url.passphrase = std::move(*text);
  } else if (key == "latency") {
    if (auto latency = ParseLatency(PercentDecode(value))) url.latency = latency;
  }
}

void ReadQuery(std::string_view query, SrtUrl& url) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    // Without a further "&", amp is npos and substr takes all that is left.
    ReadQueryPiece(query.substr(0, amp), url);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

SrtUrl ParseSrtUrl(std::string_view text) {
  SrtUrl url;
  text = Trim(text);
  std::string_view query;
  // Without the scheme, "?" and "/" have no special meaning and stay in the host text.
  if (HasScheme(text)) {
    text.remove_prefix(kScheme.size());
    if (const size_t mark = text.find('?'); mark != std::string_view::npos) {
      query = text.substr(mark + 1);
      text = text.substr(0, mark);
    }
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
      text = text.substr(0, slash);
    }
  }
  const HostAndPort parts = SplitHostAndPort(text);
  url.host = DecodeSafeText(parts.host).value_or(std::string());
  // A port out of range is treated like a missing one; the host is kept.
  if (parts.port) url.port = ParsePort(*parts.port);
  ReadQuery(query, url);
  return url;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. Decoded
    // bytes are not scanned again: "%2541" becomes "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // The loop's own step passes the "%"; this one passes the two digits.
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Spelled-out ranges keep the result independent of the locale, which isalnum would consult.
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (kept) {
      out.push_back(c);
    } else {
      AppendEscape(out, c);
    }
  }
  return out;
}

std::string MakeSrtAddress(std::string_view host, int32_t port) {
  return std::string(kScheme) + std::string(host) + ":" + std::to_string(port);
}

std::string EncodeQueryValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A bare "%" must be escaped because PercentDecode would otherwise turn a literal "%41" into
    // "A". Spaces and bytes from 0x80 up pass unchanged.
    if (c == '&' || c == '%' || IsControl(c)) {
      AppendEscape(out, c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string MakeSrtCallerUrl(std::string_view host, int32_t port, std::string_view streamId,
                             std::string_view passphrase) {
  std::string url = MakeSrtAddress(host, port) + "?mode=caller";
  if (!streamId.empty()) url += "&streamid=" + EncodeQueryValue(streamId);
  if (!passphrase.empty()) url += "&passphrase=" + EncodeQueryValue(passphrase);
  // A pasted address loses the white space at its end; the last value keeps
  // its trailing spaces as escapes.
  size_t spaces = 0;
  while (spaces < url.size() && url[url.size() - 1 - spaces] == ' ') ++spaces;
  // The trailing spaces are cut and added again as escapes, while inner ones stay: the value "a b
  // " at the end becomes "a b%20".
  url.resize(url.size() - spaces);
  for (size_t i = 0; i < spaces; ++i) AppendEscape(url, ' ');
  return url;
}

}  // namespace osmivane::srt
