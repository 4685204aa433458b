// The strict reader: which documents parse and which do not, and what the
// values hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "services/json/json_reader.h"

namespace osmivane {
namespace {

// Wraps the text in that many arrays: Nested(2, "1") gives [[1]]. With an empty innermost text the
// last array is empty, so nothing lies one level below it.
std::string Nested(int arrays, const std::string& innermost) {
  return std::string(arrays, '[') + innermost + std::string(arrays, ']');
}

// text is a std::string so that a case can hold a NUL byte, which a plain C string would cut off.
struct DocumentCase {
  const char* name;
  std::string text;
  bool parses;
};

class DocumentTest : public ::testing::TestWithParam<DocumentCase> {};

// Compares only whether a document parses; the tests further down look at the values.
TEST_P(DocumentTest, ParsesOnlyStrictJson) {
  EXPECT_EQ(ParseJson(GetParam().text).has_value(), GetParam().parses) << GetParam().text;
}

using namespace std::string_literals;

// The depth cases sit on both sides of the limit. A value may lie 8 levels below the root: nine
// nested arrays put the innermost at level 8 and parse, while a tenth array, or a 1 inside the
// ninth, would be at level 9. The 100000 open brackets must be turned down without following them
// all the way. The s suffix on the TrailingNul text keeps its NUL byte. The lambda turns each case
// name into part of the test name, so names must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentTest,
    ::testing::Values(
        // whole document
        DocumentCase{"Empty", "", false}, DocumentCase{"WhitespaceOnly", " \t\r\n", false},
        DocumentCase{"EmptyObjectWithSpace", " {} ", true}, DocumentCase{"EmptyArray", "[]", true},
        DocumentCase{"ScalarRoot", "\"x\"", true}, DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF{}", false},
        DocumentCase{"FormFeedIsNotSpace", "\f{}", false}, DocumentCase{"TrailingValue", "{} {}", false},
        DocumentCase{"TrailingLetter", "true x", false}, DocumentCase{"TrueThenLetter", "truex", false},
        DocumentCase{"TrailingNul", "{}\0"s, false}, DocumentCase{"Comment", "{} // note", false},
        DocumentCase{"TruncatedLiteral", "nul", false}, DocumentCase{"CapitalLiteral", "True", false},
        // depth
        DocumentCase{"NineArraysInnermostEmpty", Nested(9, ""), true},
        DocumentCase{"TenArrays", Nested(10, ""), false},
        DocumentCase{"NineArraysWithValue", Nested(9, "1"), false},
        DocumentCase{"DepthInObjects", "{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"f\":{\"g\":{\"h\":{}}}}}}}}}", true},
        DocumentCase{"TooDeepInObjects", "{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"f\":{\"g\":{\"h\":{\"i\":1}}}}}}}}}", false},
        DocumentCase{"DeepUnclosed", std::string(100000, '['), false},
        // containers
        DocumentCase{"ArrayTrailingComma", "[1,]", false}, DocumentCase{"ArrayLeadingComma", "[,1]", false},
        DocumentCase{"ArrayMissingComma", "[1 2]", false}, DocumentCase{"ArrayUnclosed", "[1", false},
        DocumentCase{"ObjectTrailingComma", "{\"a\":1,}", false},
        DocumentCase{"ObjectMissingComma", "{\"a\":1 \"b\":2}", false},
        DocumentCase{"UnquotedKey", "{a:1}", false}, DocumentCase{"SingleQuotes", "{'a':1}", false},
        DocumentCase{"MissingColon", "{\"a\" 1}", false}, DocumentCase{"MissingValue", "{\"a\":}", false},
        DocumentCase{"SpacedMembers", "{ \"a\" : [ 1 , { } ] , \"b\" : null }", true},
        // numbers
        DocumentCase{"LeadingPlus", "+1", false}, DocumentCase{"LeadingStop", ".5", false},
        DocumentCase{"FinalStop", "1.", false}, DocumentCase{"LeadingZero", "01", false},
        DocumentCase{"BareExponent", "1e", false}, DocumentCase{"SignedBareExponent", "1e+", false},
        DocumentCase{"LoneMinus", "-", false}, DocumentCase{"Hex", "0x10", false},
        DocumentCase{"Infinity", "Infinity", false}, DocumentCase{"NaN", "NaN", false},
        DocumentCase{"MinusSpace", "- 1", false},
        // strings
        DocumentCase{"RawTab", "\"a\tb\"", false}, DocumentCase{"RawLineFeed", "\"a\nb\"", false},
        DocumentCase{"Unterminated", "\"abc", false}, DocumentCase{"BackslashAtEnd", "\"abc\\", false},
        DocumentCase{"UnknownEscape", "\"\\x41\"", false}, DocumentCase{"ShortUnicode", "\"\\u00e\"", false},
        DocumentCase{"BadHexDigit", "\"\\u00g9\"", false},
        DocumentCase{"HighSurrogateAlone", "\"\\ud83d\"", false},
        DocumentCase{"LowSurrogateAlone", "\"\\ude00\"", false},
        DocumentCase{"HighThenLetter", "\"\\ud83d\\u0041\"", false},
        DocumentCase{"HighThenRawText", "\"\\ud83dx\"", false},
        DocumentCase{"RawDelete", "\"\x7F\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* text;
  double value;
};

class NumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTest, ConvertsToTheNearestDouble) {
  const auto value = ParseJson(GetParam().text);
  ASSERT_TRUE(value) << GetParam().text;
  ASSERT_EQ(value->type, JsonType::kNumber);
  // An exact comparison, not a near one: the result has to be the very double the compiler makes
  // of the same literal.
  EXPECT_EQ(value->number, GetParam().value) << GetParam().text;
  // -0.0 == 0.0 is true, so the sign of a zero needs its own check.
  EXPECT_EQ(std::signbit(value->number), std::signbit(GetParam().value)) << GetParam().text;
}

// HUGE_VAL is positive infinity for IEEE doubles, which is what a number too large for a double
// must become.
constexpr double kInf = HUGE_VAL;

// The size of a number depends on digits and exponent together. 0.001e312 is 1e309 and overflows,
// although its digits are small; 1000e-326 is 1e-323, still above the smallest double, and must
// not turn into zero. The twenty-digit exponent does not fit a 64-bit integer, so it must not wrap
// round, and 0e99999 stays zero whatever its exponent.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTest,
    ::testing::Values(NumberCase{"0", 0.0}, NumberCase{"-0", -0.0}, NumberCase{"1E+5", 100000.0},
                      NumberCase{"2.5e-3", 0.0025}, NumberCase{"-12.75", -12.75},
                      NumberCase{"600", 600.0}, NumberCase{"1.7976931348623157e308", 1.7976931348623157e308},
                      // beyond the range: an infinity or a zero of the number's sign
                      NumberCase{"1e400", kInf}, NumberCase{"-1e400", -kInf},
                      NumberCase{"123456789e301", kInf}, NumberCase{"0.001e312", kInf},
                      NumberCase{"1e99999999999999999999", kInf}, NumberCase{"1e-400", 0.0},
                      NumberCase{"-1e-400", -0.0}, NumberCase{"0.0001e-330", 0.0},
                      NumberCase{"1000e-326", 1e-323}, NumberCase{"0e99999", 0.0},
                      NumberCase{"4.9e-324", 4.9e-324}));

TEST(JsonReaderTest, EscapesBecomeUtf8) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // A surrogate pair joins into one code point before it is encoded: 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600, which takes four bytes in UTF-8. Encoding each half by itself would give six.
  const Case cases[] = {
      {"\"\\u00e9\"", "\xC3\xA9"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\u20AC\"", "\xE2\x82\xAC"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
      {"\"\xFF\xFE\"", "\xFF\xFE"},  // bytes are not validated
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
  };
  for (const auto& c : cases) {
    const auto value = ParseJson(c.text);
    // Ends the test on a failed parse, since the lines below would otherwise read a value that is
    // not there.
    ASSERT_TRUE(value) << c.text;
    ASSERT_EQ(value->type, JsonType::kString);
    EXPECT_EQ(value->string, c.bytes) << c.text;
  }
}

// A repeated key is neither an error nor an overwrite: both members stay in the list, and Find
// returns the first of them.
TEST(JsonReaderTest, KeepsMembersInOrderWithDuplicates) {
  const auto value = ParseJson(R"({"a": 1, "b": [true, false, null, "x"], "a": 2})");
  ASSERT_TRUE(value);
  ASSERT_EQ(value->type, JsonType::kObject);
  ASSERT_EQ(value->object.size(), 3u);
  EXPECT_EQ(value->object[0].key, "a");
  EXPECT_EQ(value->object[2].key, "a");
  EXPECT_EQ(value->object[2].value.number, 2.0);
  ASSERT_NE(value->Find("a"), nullptr);
  // 1 belongs to the first "a"; the later 2 can be reached only through the member list.
  EXPECT_EQ(value->Find("a")->number, 1.0);

  const JsonValue* list = value->Find("b");
  ASSERT_NE(list, nullptr);
  // Checked before the indexing below, which would run past the end of a shorter list.
  ASSERT_EQ(list->array.size(), 4u);
  EXPECT_EQ(list->array[0].type, JsonType::kBool);
  EXPECT_TRUE(list->array[0].boolean);
  EXPECT_FALSE(list->array[1].boolean);
  EXPECT_EQ(list->array[2].type, JsonType::kNull);
  EXPECT_EQ(list->array[3].string, "x");
}

TEST(JsonReaderTest, FindGivesNothingOutsideObjectsOrForOtherKeys) {
  const auto object = ParseJson(R"({"version": "1.2", "Version": "x"})");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Find("missing"), nullptr);
  // Keys are compared by case, so this matches neither "version" nor "Version".
  EXPECT_EQ(object->Find("VERSION"), nullptr);
  // The view is 8 bytes long and includes the NUL. A comparison that stopped at the NUL would
  // wrongly find "version".
  EXPECT_EQ(object->Find(std::string_view("version\0", 8)), nullptr);
  EXPECT_EQ(object->Find("Version")->string, "x");
  // An array or a string that contains the word has no member of that name, so Find gives null for
  // it rather than failing.
  for (const char* text : {R"(["version"])", R"("version")", "null"}) {
    const auto value = ParseJson(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Find("version"), nullptr) << text;
  }
}

}  // namespace
}  // namespace osmivane
