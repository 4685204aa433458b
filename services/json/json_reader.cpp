/*
 * Parses JSON by recursive descent over a text it only views, building a tree that owns its
 * strings. ParseJson starts the reader at the root; ParseValue picks a parser by the first
 * character, and arrays and objects call it again one level deeper. All methods share one position
 * that only moves forward, so nothing is read twice by backing up. A false from any method passes
 * straight up, and ParseJson then drops the partly filled tree.
 */
#include "services/json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace osmivane {
namespace {

// A plain comparison, independent of the locale and defined for negative char values too.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a whole code point: a surrogate half would be encoded as it stands, so ParseEscape joins
// pairs first. U+00E9 takes the two-byte branch and gives C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0xFFFF) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The parts of a number that the grammar matched, as offsets into the text.
struct NumberSpan {
  size_t begin = 0;      // first byte, sign included
  size_t intBegin = 0;   // first integer digit
  size_t intEnd = 0;
  size_t fracBegin = 0;  // first fraction digit (== fracEnd when there is none)
  size_t fracEnd = 0;
  int64_t exponent = 0;  // saturated; only its sign and size matter
  size_t end = 0;
};

// A conversion the standard reports as out of range leaves its value
// unspecified to us; decide from the digits which way it fell. The decimal
// order of the first nonzero digit plus the exponent is positive only for a
// magnitude too large (any such number that is out of range overflows).
double OutOfRange(std::string_view text, const NumberSpan& n) {
  const bool negative = text[n.begin] == '-';
  int64_t order = 0;
  // The grammar allows a leading 0 only as the sole integer digit, so this one comparison tells
  // whether the integer part is zero.
  const bool integerIsZero = n.intEnd - n.intBegin == 1 && text[n.intBegin] == '0';
  if (!integerIsZero) {
    order = static_cast<int64_t>(n.intEnd - n.intBegin);
  } else {
    size_t i = n.fracBegin;
    while (i < n.fracEnd && text[i] == '0') ++i;
    // Counts the zeros after the point: 0.05e400 gives order -1, and -1 + 400 is positive, so the
    // result is infinity. 1e-400 gives 1 - 400, so zero.
    order = -static_cast<int64_t>(i - n.fracBegin);
  }
  const double magnitude =
      order + n.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : mText(text) {}

  bool ParseValue(JsonValue& out, int depth);
  bool ParseString(std::string& out);
  void SkipWhitespace();
  bool AtEnd() const { return mPos >= mText.size(); }

 private:
  bool ParseArray(JsonValue& out, int depth);
  bool ParseObject(JsonValue& out, int depth);
  bool ParseLiteral(std::string_view word);
  bool ParseNumber(double& out);
  bool ParseEscape(std::string& out);
  bool ParseHex4(uint32_t& out);
  bool SkipDigits();  // false when there was not at least one
  char Peek() const { return mText[mPos]; }

  std::string_view mText;
  uint64_t mPos = 0;
};

void JsonReader::SkipWhitespace() {
  while (!AtEnd()) {
    const char c = Peek();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++mPos;
  }
}

bool JsonReader::ParseValue(JsonValue& out, int depth) {
  // Tested on entry, so a container at depth 8 opens but its first element, at depth 9, fails; a
  // scalar at depth 8 still passes.
  if (depth > kJsonMaxDepth) return false;
  SkipWhitespace();
  if (AtEnd()) return false;
  switch (Peek()) {
    case '"':
      out.type = JsonType::kString;
      return ParseString(out.string);
    case '[':
      out.type = JsonType::kArray;
      return ParseArray(out, depth);
    case '{':
      out.type = JsonType::kObject;
      return ParseObject(out, depth);
    case 't':
      out.type = JsonType::kBool;
      out.boolean = true;
      return ParseLiteral("true");
    case 'f':
      out.type = JsonType::kBool;
      // The boolean keeps its default of false, which relies on callers passing a fresh JsonValue.
      return ParseLiteral("false");
    case 'n':
      out.type = JsonType::kNull;
      return ParseLiteral("null");
    default:
      out.type = JsonType::kNumber;
      return ParseNumber(out.number);
  }
}

bool JsonReader::ParseArray(JsonValue& out, int depth) {
  ++mPos;
  SkipWhitespace();
  // Only here may the bracket come without a value before it. In "[1,]" the comma leads back to
  // ParseValue, where "]" falls through to ParseNumber and is refused.
  if (!AtEnd() && Peek() == ']') {
    ++mPos;
    return true;
  }
  for (;;) {
    JsonValue element;
    if (!ParseValue(element, depth + 1)) return false;
    out.array.push_back(std::move(element));
    SkipWhitespace();
    if (AtEnd()) return false;
    const char c = mText[mPos++];
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

bool JsonReader::ParseObject(JsonValue& out, int depth) {
  ++mPos;
  SkipWhitespace();
  if (!AtEnd() && Peek() == '}') {
    ++mPos;
    return true;
  }
  for (;;) {
    SkipWhitespace();
    std::string key;
    // Requires an opening quote, which refuses both bare keys and a comma before the closing
    // brace.
    if (!ParseString(key)) return false;
    SkipWhitespace();
    if (AtEnd() || mText[mPos++] != ':') return false;
    JsonValue value;
    if (!ParseValue(value, depth + 1)) return false;
    out.object.push_back({std::move(key), std::move(value)});
    SkipWhitespace();
    if (AtEnd()) return false;
    const char c = mText[mPos++];
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

// Matches the word only, not what follows: "nullx" passes here and fails in the caller, which
// finds neither a separator nor the end.
bool JsonReader::ParseLiteral(std::string_view word) {
  for (char expected : word) {
    if (AtEnd() || Peek() != expected) return false;
    ++mPos;
  }
  return true;
}

bool JsonReader::SkipDigits() {
  const uint64_t start = mPos;
  while (!AtEnd() && IsDigit(Peek())) ++mPos;
  return mPos > start;
}

// Checks the grammar by hand before converting, since from_chars alone would also take forms that
// JSON forbids, such as "inf". The caller must have made sure that a character is left.
bool JsonReader::ParseNumber(double& out) {
  NumberSpan n;
  n.begin = mPos;
  if (Peek() == '-') ++mPos;
  n.intBegin = mPos;
  if (AtEnd() || !IsDigit(Peek())) return false;
  // A leading zero ends the integer part, so "01" leaves the 1 unread and the caller refuses it.
  if (Peek() == '0') {
    ++mPos;
  } else {
    SkipDigits();
  }
  // Gives an empty fraction when no point follows, so that OutOfRange can scan the span in either
  // case.
  n.intEnd = n.fracBegin = n.fracEnd = mPos;
  if (!AtEnd() && Peek() == '.') {
    ++mPos;
    n.fracBegin = mPos;
    if (!SkipDigits()) return false;
    n.fracEnd = mPos;
  }
  if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
    ++mPos;
    bool negative = false;
    if (!AtEnd() && (Peek() == '+' || Peek() == '-')) negative = mText[mPos++] == '-';
    if (AtEnd() || !IsDigit(Peek())) return false;
    constexpr int64_t kSaturated = 1'000'000'000;
    while (!AtEnd() && IsDigit(Peek())) {
      // Capping at each step keeps the product within int64_t however many digits come; the digits
      // are still consumed.
      n.exponent = std::min(kSaturated, n.exponent * 10 + (mText[mPos++] - '0'));
    }
    if (negative) n.exponent = -n.exponent;
  }
  n.end = mPos;
  const char* first = mText.data() + n.begin;
  const char* last = mText.data() + n.end;
  const auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    out = OutOfRange(mText, n);
    return true;
  }
  return ec == std::errc() && ptr == last;
}

bool JsonReader::ParseHex4(uint32_t& out) {
  // The position never passes the end of the text, so this subtraction cannot wrap.
  if (mText.size() - mPos < 4) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(mText[mPos++]);
    if (digit < 0) return false;
    out = out * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

bool JsonReader::ParseEscape(std::string& out) {
  if (AtEnd()) return false;
  switch (mText[mPos++]) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return false;
  }
  uint32_t unit = 0;
  if (!ParseHex4(unit)) return false;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // low surrogate first
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (mText.size() - mPos < 2 || mText[mPos] != '\\' || mText[mPos + 1] != 'u') return false;
    mPos += 2;
    uint32_t low = 0;
    if (!ParseHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200 = 1F600 in hex.
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  AppendUtf8(out, unit);
  return true;
}

// Appends to `out` without clearing it, so callers pass an empty string. Serves both values and
// object keys.
bool JsonReader::ParseString(std::string& out) {
  if (AtEnd() || Peek() != '"') return false;
  ++mPos;
  while (!AtEnd()) {
    const char c = mText[mPos++];
    if (c == '"') return true;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c == '\\') {
      if (!ParseEscape(out)) return false;
    } else {
      out += c;
    }
  }
  // The text ended before the closing quote.
  return false;
}

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text) {
  JsonReader reader(text);
  JsonValue result;
  if (!reader.ParseValue(result, 0)) return std::nullopt;
  // ParseValue skips space only before a value, so the space behind the root goes here; whatever
  // is left then, as in "{} x", refuses the whole document.
  reader.SkipWhitespace();
  if (!reader.AtEnd()) return std::nullopt;
  return result;
}

}  // namespace osmivane
