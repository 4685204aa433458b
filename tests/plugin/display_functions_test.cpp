/*
 * Checks the text shown for level, buffer, latency and bitrate values by comparing whole strings,
 * so rounding, units and spacing all count. Each formatter is called on its own with plain
 * numbers, and no state carries over between cases.
 */
#include "plugin/display_functions.h"

#include <gtest/gtest.h>

namespace osmivane {
namespace {

// A value within a tiny distance of -60 already reads "-inf", while -59.9 is still a number.
TEST(DisplayFunctions, LevelShowsMinusInfinityAtTheBottomOnly) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{-60.0, "-inf"}, {-59.9999999995, "-inf"}, {-59.9, "-59.9"}, {0.0, "0.0"}, {12.0, "12.0"},
               {-0.04, "-0.0"}};
  for (const auto& c : cases) EXPECT_EQ(LevelDisplay(c.value), c.text) << c.value;
}

TEST(DisplayFunctions, BufferShowsMillisecondsAndFramesAtTheRate) {
  // Frames come from the unrounded time: 10.5 ms at 48000 is 504 frames, though the text says 11
  // ms.
  struct Case {
    double value, rate;
    const char* text;
  } cases[] = {{40.0, 48000.0, "40 ms \u00b7 1920"},
               {40.0, 44100.0, "40 ms \u00b7 1764"},
               {10.5, 48000.0, "11 ms \u00b7 504"},  // halves away from zero
               {1000.0, 384000.0, "1000 ms \u00b7 384000"}};
  for (const auto& c : cases) EXPECT_EQ(BufferDisplay(c.value, c.rate), c.text) << c.value << "@" << c.rate;
}

TEST(DisplayFunctions, LatencyIsWholeMilliseconds) {
  EXPECT_EQ(LatencyDisplay(200.0), "200");
  EXPECT_EQ(LatencyDisplay(20.5), "21");
  EXPECT_EQ(LatencyDisplay(8000.0), "8000");
}

// Values past the last item, such as 7, read as 192 kbps, and negative ones as auto.
TEST(DisplayFunctions, BitrateAutoFollowsTheSendChannels) {
  struct Case {
    double value;
    int channels;
    const char* text;
  } cases[] = {{0, 2, "auto 192 kbps"}, {0, 1, "auto 96 kbps"}, {0, 8, "auto 192 kbps"}, {1, 2, "96 kbps"},
               {2, 1, "128 kbps"},      {3, 2, "160 kbps"},     {4, 2, "192 kbps"},      {7, 2, "192 kbps"},
               {-3, 2, "auto 192 kbps"}};
  for (const auto& c : cases) EXPECT_EQ(BitrateDisplay(c.value, c.channels), c.text) << c.value;
}

}  // namespace
}  // namespace osmivane
