#pragma once
// IPanelControl: a filled rectangle (the window background, cards).

#include "platform/graphics/igraphics.h"

namespace iplug {

class IPanelControl : public IControl {
 public:
  IPanelControl(const IRECT& bounds, const IColor& colour) : IControl(bounds), mColour(colour) { mIgnoreMouse = true; }
  void Draw(IGraphics& g) override { g.FillRect(mColour, mRECT, &mBlend); }

 private:
  IColor mColour;
};

}  // namespace iplug
