#pragma once
// iplug::IColor: an editor colour as (alpha, red, green, blue), 0..255 each.

namespace iplug {

struct IColor {
  int A = 255;
  int R = 0;
  int G = 0;
  int B = 0;

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  friend constexpr bool operator==(const IColor&, const IColor&) = default;
};

}  // namespace iplug
