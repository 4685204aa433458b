// Quoting: the escapes written, and every byte read back as it was.
#include <gtest/gtest.h>

#include <string>

#include "services/json/json_reader.h"
#include "services/json/json_writer.h"

namespace osmivane {
namespace {

TEST(JsonQuoteTest, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"\x01\x7F/", "\"\\u0001\x7F/\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {"\x08\x0C\x1F", "\"\\u0008\\u000c\\u001f\""},
      {std::string(1, '\0'), "\"\\u0000\""},
      {"\xC3\xA9\xFF", "\"\xC3\xA9\xFF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.text), c.quoted);
}

TEST(JsonQuoteTest, EveryByteReadsBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (int b = 0; b < 256; ++b) {
    // Built with a count so that byte 0 gives a string of length 1, not an empty one.
    const std::string one(1, static_cast<char>(b));
    const auto value = ParseJson(JsonQuote(one));
    ASSERT_TRUE(value) << b;
    EXPECT_EQ(value->string, one) << b;
  }
  const auto value = ParseJson(JsonQuote(all));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, JsonType::kString);
  EXPECT_EQ(value->string, all);
}

}  // namespace
}  // namespace osmivane
