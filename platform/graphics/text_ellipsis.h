#pragma once
// TextEllipsis: a text fitted into a width as drawn at the graphics' current
// scale: the text itself when it fits, else its longest prefix of whole
// UTF-8 characters that fits with "…" (U+2026) after it, or "…" alone. One
// object per place a text is drawn: it keeps its last answer for the same
// text, width (within half a unit) and scale, so a control that redraws
// every frame measures only when something changed. UI thread.

#include <string>

#include "platform/graphics/igraphics.h"

namespace iplug {

class TextEllipsis {
 public:
  const std::string& Fit(IGraphics& g, const IText& style, const std::string& text, float width);
  // How many measurements the answers so far took (tests).
  int Measurements() const { return mMeasurements; }

 private:
  float Measure(IGraphics& g, const IText& style, const std::string& text);

  std::string mSource;
  std::string mResult;
  float mWidth = -1.0f;
  float mScale = 0.0f;
  std::string mFont;
  float mSize = 0.0f;
  int mMeasurements = 0;
};

}  // namespace iplug
