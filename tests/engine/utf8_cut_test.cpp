#include "engine/utf8_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace osmivane {
namespace {

TEST(CutUtf8, EndsOnACharacterBoundary) {
  struct Case {
    std::string text;
    size_t maxBytes;
    std::string cut;
  } cases[] = {
      {"short", 80, "short"},
      {"exact", 5, "exact"},
      {"abcdef", 3, "abc"},
      {"", 0, ""},
      {"a\xC3\xA9", 2, "a"},                          // 2-byte character split after its first byte
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"ab\xE2\x82\xAC", 4, "ab"},                    // 3-byte euro sign split after two
      {"ab\xE2\x82\xAC", 3, "ab"},
      {"\xF0\x9F\x8E\xB5x", 3, ""},                  // 4-byte character split after three
      {"\xF0\x9F\x8E\xB5x", 4, "\xF0\x9F\x8E\xB5"},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9"},
      {"a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"},  // no UTF-8: cut as bytes
      {"\xFF\xFF\xFF", 2, "\xFF\xFF"},
      {"ab\xC3", 80, "ab"},  // cut short by someone else: the broken end goes
  };
  for (const Case& c : cases) EXPECT_EQ(CutUtf8(c.text, c.maxBytes), c.cut) << c.text << " / " << c.maxBytes;
}

}  // namespace
}  // namespace osmivane
