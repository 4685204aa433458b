#pragma once
// What every stream-panel control shares: the palette, the box geometry
// (corner radius 5, stroke 1, text inset 9, a down triangle in the right 29
// units of a box that opens a menu), the polling step, the hover pair and
// the reading of a menu's answer. Rectangles in base units of the 880 x 562
// layout. UI thread only.

#include <utility>

#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

// The palette; each control copies what it uses into members of its own.
inline constexpr iplug::IColor kBoxFill{255, 14, 14, 14};
inline constexpr iplug::IColor kBorder{56, 250, 250, 250};
inline constexpr iplug::IColor kHoverBorder{107, 250, 250, 250};
inline constexpr iplug::IColor kDimText{107, 250, 250, 250};
inline constexpr iplug::IColor kPressedFill{30, 250, 250, 250};
inline constexpr iplug::IColor kButtonHoverFill{20, 250, 250, 250};
inline constexpr iplug::IColor kOrange{255, 255, 157, 46};
inline constexpr iplug::IColor kRed{255, 255, 90, 90};

inline constexpr float kCornerRadius = 5.0f;
inline constexpr float kStroke = 1.0f;
inline constexpr float kTextInset = 9.0f;
inline constexpr float kMenuArrowWidth = 29.0f;

// The box inset by 9 left and right.
constexpr iplug::IRECT BoxTextRect(const iplug::IRECT& b) { return {b.L + kTextInset, b.T, b.R - kTextInset, b.B}; }
// The same for a box that opens a menu: the text ends where the triangle's
// room begins.
constexpr iplug::IRECT MenuBoxTextRect(const iplug::IRECT& b) {
  return {b.L + kTextInset, b.T, b.R - kMenuArrowWidth, b.B};
}

// Fills the box and outlines it, both with corner radius 5.
void DrawBox(iplug::IGraphics& g, const iplug::IRECT& box, const iplug::IColor& fill, const iplug::IColor& border,
             const iplug::IBlend* blend);
// The down triangle of a menu box, pointing down, centred half a unit below
// the box's middle.
void FillDownTriangle(iplug::IGraphics& g, const iplug::IRECT& box, const iplug::IColor& colour,
                      const iplug::IBlend* blend);

// The polling step: stores fresh in cache and says whether it differed.
template <typename T>
bool Poll(T& cache, T fresh) {
  if (fresh == cache) return false;
  cache = std::move(fresh);
  return true;
}

// The index of the item a menu answer chose, or -1 when nothing was chosen:
// no menu, a negative index, an index past the last item.
int ChosenItemIndex(const iplug::IPopupMenu* menu);

// A box with a hover outline: entering and leaving redraw it; Draw picks
// the outline from GetMouseIsOver().
class HoverBoxControl : public iplug::IControl {
 public:
  using IControl::IControl;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
};

}  // namespace osmivane::stream_panel
