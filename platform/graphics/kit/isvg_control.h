#pragma once
// ISVGControl: draws an SVG fitted into its rectangle.

#include "platform/graphics/igraphics.h"

namespace iplug {

class ISVGControl : public IControl {
 public:
  ISVGControl(const IRECT& bounds, const ISVG& svg) : IControl(bounds), mSVG(svg) { mIgnoreMouse = true; }
  void Draw(IGraphics& g) override { g.DrawSVG(mSVG, mRECT, &mBlend); }

 private:
  ISVG mSVG;
};

}  // namespace iplug
