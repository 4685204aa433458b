#pragma once
// The panel's one word-wrap rule: greedy, breaking only at the space byte
// (a line feed or tab is part of a word; two spaces stay two), a word wider
// than the control drawn whole on its own line, overflowing to the right.
// Lines are style size x 1.45 high and span the control's width; nothing
// stops them at the control's bottom. The growing line is measured once per
// word. UI thread.

#include <string_view>

#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

// Draws text from y = top in the control's width with its blend; returns
// the y just below the last line drawn.
float DrawWrapped(const iplug::IControl& control, iplug::IGraphics& g, const iplug::IText& style,
                  std::string_view text, float top);

}  // namespace osmivane::stream_panel
