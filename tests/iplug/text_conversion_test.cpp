/*
 * Checks the conversions between UTF-8 and UTF-16, including malformed input and fixed-size
 * buffers, and the parsing of channel layout lists.
 */
#include <gtest/gtest.h>

#include "platform/iplug/iplug_vst3.h"
#include "platform/iplug/vst3/plugin_object.h"
#include "platform/vst3abi/speaker_arrangement.h"

namespace iplug {
namespace {

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
  const std::string texts[] = {"Osmivane", "40 ms \u00b7 1920", "\u2212" "3 dB", "Track \xF0\x9F\x8E\xB8"};
  for (const auto& text : texts) {
    const std::u16string wide = Utf8ToUtf16(text);
    // The length passed counts the terminator too, and the result must still end before it.
    EXPECT_EQ(Utf16ToUtf8(wide.c_str(), wide.size() + 1), text);
  }
}

TEST(TextConversion, MalformedUtf8BecomesReplacementCharacters) {
  // 0xC3 opens a two-byte sequence that never gets its second byte, so it becomes one replacement
  // character after the "a".
  const std::u16string wide = Utf8ToUtf16(std::string("a\xC3", 2));
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[1], u'\uFFFD');
}

TEST(TextConversion, FixedBufferIsTerminatedAndNeverSplitsAPair) {
  char16_t out[4];
  CopyToUtf16("abc\xF0\x9F\x8E\xB8", out, 4);
  EXPECT_EQ(std::u16string(out), u"abc");
  CopyToUtf16("ab\xF0\x9F\x8E\xB8", out, 4);
  EXPECT_EQ(std::u16string(out), u"ab");  // the pair needs two units plus the terminator
}

TEST(ChannelLayouts, OnlyEqualInputAndOutputCountsAreOffered) {
  EXPECT_EQ(vst3::ParseChannelCounts("1-1 4-4 6-6 8-8 2-2"), (std::vector<int>{1, 4, 6, 8, 2}));
  // 1-2 is dropped for unequal counts, 9-9 although its counts are equal, and x because it is no
  // pair.
  EXPECT_EQ(vst3::ParseChannelCounts("1-2 2-2 9-9 x"), (std::vector<int>{2}));
  // An arrangement is a mask with one bit per speaker, so the number of set bits must equal the
  // channel count.
  for (int n : {1, 2, 4, 6, 8}) EXPECT_EQ(__builtin_popcountll(SpeakerArrangementFor(n)), n);
}

}  // namespace
}  // namespace iplug
