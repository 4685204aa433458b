/*
 * Formats parameter values as short texts, each from its arguments alone.
 */
#include "plugin/display_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace osmivane {

std::string LevelDisplay(double value) {
  // The limit sits just above -60 so that a value with a tiny rounding error still counts as the
  // bottom.
  if (value <= -59.999999999) return "-inf";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string BufferDisplay(double value, double sampleRate) {
  char text[48];
  // Frames come from the unrounded value: 10.4 ms at 48000 shows 10 ms and 499 frames.
  std::snprintf(text, sizeof text, "%d ms \u00b7 %d", static_cast<int>(std::lround(value)),
                static_cast<int>(std::lround(value / 1000.0 * sampleRate)));
  return text;
}

std::string LatencyDisplay(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(value)));
  return text;
}

std::string BitrateDisplay(double value, int sendChannels) {
  static constexpr int kRates[] = {96, 128, 160, 192};
  // 0 means auto and 1 to 4 pick kRates[index - 1], so 3 gives 160.
  const long index = std::clamp(std::lround(value), 0L, 4L);
  if (index == 0) {
    char text[24];
    std::snprintf(text, sizeof text, "auto %d kbps", sendChannels == 1 ? 96 : 192);
    return text;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d kbps", kRates[index - 1]);
  return text;
}

}  // namespace osmivane
