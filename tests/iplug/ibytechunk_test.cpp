/*
 * Checks that values written to a byte chunk read back the same and that bad positions or lengths
 * are refused. Each successful read returns the position just after the value, which the next read
 * takes as its start, and a failed one returns -1. A string is stored as a 32-bit length followed
 * by its bytes, so a test can forge the length with Put.
 */
#include "platform/iplug/ibytechunk.h"

#include <gtest/gtest.h>

#include <climits>

namespace iplug {
namespace {

TEST(IByteChunk, TypedValuesAndStringsRoundTrip) {
  IByteChunk chunk;
  const int32_t marker = 0x314B5651;
  const double value = -12.5;
  chunk.Put(&marker);
  chunk.Put(&value);
  chunk.PutStr("srt.example · ok");
  chunk.PutStr("");
  int32_t m = 0;
  double v = 0;
  // b starts with text so that reading the empty string has to clear it.
  std::string a, b = "untouched";
  int pos = chunk.Get(&m, 0);
  pos = chunk.Get(&v, pos);
  pos = chunk.GetStr(a, pos);
  pos = chunk.GetStr(b, pos);
  EXPECT_EQ(pos, chunk.Size());
  EXPECT_EQ(m, marker);
  EXPECT_EQ(v, value);
  EXPECT_EQ(a, "srt.example · ok");
  EXPECT_EQ(b, "");
}

TEST(IByteChunk, ReadsOutsideTheChunkFailAndCopyNothing) {
  IByteChunk chunk;
  const int32_t word = 7;
  chunk.Put(&word);
  // The chunk holds 4 bytes, so a 4-byte read fits only at 0; from 1 it would end at 5. With
  // INT_MAX, start plus size no longer fits an int.
  struct Case {
    int startPos;
  } cases[] = {{-1}, {1}, {4}, {INT_MIN}, {INT_MAX}};
  for (const auto& c : cases) {
    int32_t out = 99;
    EXPECT_EQ(chunk.Get(&out, c.startPos), -1) << c.startPos;
    EXPECT_EQ(out, 99);
  }
}

TEST(IByteChunk, BrokenStringLengthsFail) {
  struct Case {
    const char* name;
    int32_t length;
    int payload;
  } cases[] = {
      {"negative", -1, 8},
      {"most negative", INT32_MIN, 8},
      {"past the end", 9, 8},
      {"huge", INT32_MAX, 8},
  };
  for (const auto& c : cases) {
    IByteChunk chunk;
    chunk.Put(&c.length);
    for (int i = 0; i < c.payload; ++i) {
      const char ch = 'x';
      chunk.Put(&ch);
    }
    std::string out = "kept";
    EXPECT_EQ(chunk.GetStr(out, 0), -1) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
}

TEST(IByteChunk, LengthThatExactlyFillsTheChunkIsRead) {
  IByteChunk chunk;
  const int32_t length = 3;
  chunk.Put(&length);
  chunk.PutBytes("abc", 3);
  std::string out;
  // 4 length bytes plus 3 text bytes: a read may end exactly at the chunk's size.
  EXPECT_EQ(chunk.GetStr(out, 0), 7);
  EXPECT_EQ(out, "abc");
}

}  // namespace
}  // namespace iplug
