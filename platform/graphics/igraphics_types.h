#pragma once
// The value types of the graphics layer: rectangles, mouse modifiers, blends,
// text styles, cursors and message-box kinds. Editor rectangles are in base
// units of the layout; the graphics multiplies them by its draw scale.

#include <algorithm>
#include <string>

#include "platform/iplug/icolor.h"

namespace iplug {

constexpr int kNoParameter = -1;
constexpr int kNoTag = -1;
constexpr int kNoValIdx = -1;

// (left, top, right, bottom). Contains is half-open: the left and top edges
// are inside, the right and bottom edges outside.
struct IRECT {
  float L = 0.0f;
  float T = 0.0f;
  float R = 0.0f;
  float B = 0.0f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return L == 0.0f && T == 0.0f && R == 0.0f && B == 0.0f; }
  constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  constexpr bool Intersects(const IRECT& o) const { return L < o.R && o.L < R && T < o.B && o.T < B; }
  constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  constexpr IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
  // The smallest rectangle holding both; an empty rectangle adds nothing.
  constexpr IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  friend constexpr bool operator==(const IRECT&, const IRECT&) = default;
};

struct IMouseMod {
  bool L = false;
  bool R = false;
  bool S = false;
  bool C = false;
  bool A = false;
};

enum class EBlend { Default, Add };

// A blend's weight multiplies the alpha of what is drawn; it stays in 0..1.
struct IBlend {
  EBlend method = EBlend::Default;
  float weight = 1.0f;
  constexpr IBlend() = default;
  constexpr IBlend(EBlend m, float w) : method(m), weight(std::clamp(w, 0.0f, 1.0f)) {}
};

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

struct IText {
  std::string mFont = "Roboto-Regular";
  float mSize = 14.0f;
  IColor mFGColor{255, 0, 0, 0};
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.0f;
  IColor mTextEntryBGColor{255, 255, 255, 255};
  IColor mTextEntryFGColor{255, 0, 0, 0};

  IText() = default;
  IText(float size, const IColor& colour, const char* font = "Roboto-Regular", EAlign align = EAlign::Center,
        EVAlign valign = EVAlign::Middle)
      : mFont(font), mSize(size), mFGColor(colour), mAlign(align), mVAlign(valign) {}
  IText WithFGColor(const IColor& c) const {
    IText t = *this;
    t.mFGColor = c;
    return t;
  }
  IText WithAlign(EAlign a) const {
    IText t = *this;
    t.mAlign = a;
    return t;
  }
};

enum class ECursor {
  ARROW = 0,
  IBEAM,
  WAIT,
  CROSS,
  UPARROW,
  SIZENWSE = 5,
  SIZENESW,
  SIZEWE,
  SIZENS,
  SIZEALL,
  INO,
  HAND = 11,
};

enum EMsgBoxType { kMB_OK = 0, kMB_YESNO = 4 };
enum EMsgBoxResult { kNoResult = 0, kOK = 1, kYES = 6, kNO = 7 };

}  // namespace iplug
