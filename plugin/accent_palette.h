#pragma once
// The six accent colours the settings menu offers. Entry 5, "DAW color",
// follows the host track's colour; its own components are the fallback when
// the host gives none.

#include <array>

#include "platform/iplug/icolor.h"

namespace osmivane {

struct AccentEntry {
  const char* name;
  int red;
  int green;
  int blue;
};

inline constexpr int kDawColourAccent = 5;

inline constexpr std::array<AccentEntry, 6> AccentPalette{{
    {"Green", 21, 232, 121},
    {"Red", 233, 21, 90},
    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},
    {"Purple", 134, 0, 255},
    {"DAW color", 21, 232, 121},
}};

// The accent for a palette index (outside 0..5 counts as 0) and the host
// colour (0xRRGGBB, or -1 for none). "DAW color" keeps the host's hue at a
// brightness between 47 and 200, so the accent stays readable on the dark
// editor; a host colour with no light at all falls back to the palette.
iplug::IColor AccentColour(int index, int hostColour, int alpha);

}  // namespace osmivane
