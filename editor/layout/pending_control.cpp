/*
 * Draws a faint rounded outline with a short class name centred in it, and lets the mouse through.
 */
#include "editor/layout/pending_control.h"

#include "platform/graphics/igraphics.h"

namespace osmivane {

PendingControl::PendingControl(const iplug::IRECT& bounds, std::string className)
    : iplug::IControl(bounds), mClassName(std::move(className)) {
  mIgnoreMouse = true;
}

void PendingControl::Draw(iplug::IGraphics& g) {
  if (mRECT.W() <= 0.0f || mRECT.H() <= 0.0f) return;
  g.DrawRoundRect({26, 250, 250, 250}, mRECT, 3.0f, &mBlend);
  // The search runs from the end, so "stream_panel::StateLineControl" is cut after its second
  // colon to "StateLineControl"; a name with no colon is drawn whole.
  const std::string::size_type colon = mClassName.rfind(':');
  const std::string shortName = colon == std::string::npos ? mClassName : mClassName.substr(colon + 1);
  const iplug::IText text(9.5f, {56, 250, 250, 250}, "Roboto-Regular", iplug::EAlign::Center);
  g.DrawText(text, shortName.c_str(), mRECT, &mBlend);
}

}  // namespace osmivane
