/*
 * Builds text and knob styles by value, so a caller can change its copy freely; EntryStyle starts
 * from Style and then replaces the two text entry colours.
 */
#include "editor/layout/editor_styles.h"

namespace osmivane::editor_style {

using iplug::IColor;
using iplug::IText;

IText Style(const char* font, float size, const IColor& colour, iplug::EAlign align) {
  return IText(size, colour, font, align, iplug::EVAlign::Middle);
}

IText EntryStyle(const char* font, float size, const IColor& colour, iplug::EAlign align) {
  IText text = Style(font, size, colour, align);
  text.mTextEntryBGColor = {255, 30, 30, 30};
  text.mTextEntryFGColor = {255, 250, 250, 250};
  return text;
}

iplug::IVStyle KnobStyle(const IColor& accent) {
  iplug::IVStyle style;
  style.showLabel = false;
  style.showValue = false;
  style.drawFrame = false;
  style.drawShadows = false;
  style.widgetFrac = 0.92f;
  // Alpha comes first in these colours, so 0 there leaves the background clear and what lies
  // beneath shows through.
  style.colorSpec.mColors[iplug::kBG] = {0, 0, 0, 0};
  style.colorSpec.mColors[iplug::kFG] = {255, 19, 19, 19};
  style.colorSpec.mColors[iplug::kPR] = {255, 34, 34, 34};
  style.colorSpec.mColors[iplug::kFR] = {255, 250, 250, 250};
  style.colorSpec.mColors[iplug::kX1] = accent;
  return style;
}

}  // namespace osmivane::editor_style
