/*
 * Turns a palette index into a drawable colour, taking the host's colour for the DAW entry and
 * scaling it by its luminance.
 */
#include "plugin/accent_palette.h"

#include <algorithm>

namespace osmivane {

namespace {

iplug::IColor FromEntry(const AccentEntry& entry, int alpha) {
  return {alpha, entry.red, entry.green, entry.blue};
}

int Scaled(int component, float factor) {
  return std::clamp(static_cast<int>(static_cast<float>(component) * factor), 0, 255);
}

}  // namespace

iplug::IColor AccentColour(int index, int hostColour, int alpha) {
  if (index < 0 || index >= static_cast<int>(AccentPalette.size())) index = 0;
  const AccentEntry& entry = AccentPalette[static_cast<size_t>(index)];
  if (index != kDawColourAccent || hostColour < 0) return FromEntry(entry, alpha);
  const int red = (hostColour >> 16) & 0xFF;
  const int green = (hostColour >> 8) & 0xFF;
  const int blue = hostColour & 0xFF;
  const float luminance = 0.2126f * static_cast<float>(red) + 0.7152f * static_cast<float>(green) +
                          0.0722f * static_cast<float>(blue);
  // Black and near-black leave here, before a division by a luminance at or close to zero.
  if (luminance < 1.0f) return FromEntry(entry, alpha);
  float factor = 1.0f;
  if (luminance < 47.0f) {
    // One factor for all three components keeps their ratio: 0x400000 has luminance 13.6, so red
    // 64 becomes 221.
    factor = 47.0f / luminance;
  } else if (luminance > 200.0f) {
    factor = 200.0f / luminance;
  }
  return {alpha, Scaled(red, factor), Scaled(green, factor), Scaled(blue, factor)};
}

}  // namespace osmivane
