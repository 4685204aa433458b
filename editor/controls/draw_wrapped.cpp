/*
 * Splits the text into words in one pass and draws a line as soon as the next word would not fit,
 * so the state is just the growing line, the current word and the next line's y. Empty text draws
 * nothing and returns top.
 */
#include "editor/controls/draw_wrapped.h"

#include <string>

namespace osmivane::stream_panel {

using namespace iplug;

float DrawWrapped(const IControl& control, IGraphics& g, const IText& style, std::string_view text, float top) {
  const IRECT& r = control.GetRECT();
  const float lineHeight = style.mSize * 1.45f;
  float y = top;
  std::string line;
  std::string word;
  const auto drawLine = [&] {
    g.DrawText(style, line.c_str(), {r.L, y, r.R, y + lineHeight}, &control.GetBlend());
    y += lineHeight;
    line.clear();
  };
  // The index runs one past the last byte so that the end closes the last word as a space does.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ' ') {
      word += text[i];
      continue;
    }
    std::string candidate = line.empty() ? word : line + ' ' + word;
    // A scratch copy, because MeasureText writes to the rectangle it is given.
    IRECT box = r;
    if (g.MeasureText(style, candidate.c_str(), box) > r.W() && !line.empty()) {
      drawLine();
      line = std::move(word);
    } else {
      line = std::move(candidate);
    }
    word.clear();
  }
  if (!line.empty()) drawLine();
  return y;
}

}  // namespace osmivane::stream_panel
