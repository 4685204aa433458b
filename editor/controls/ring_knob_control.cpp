/*
 * Puts a ring over the knob's whole sweep beneath the value arc that the base class draws, with
 * the style's label and value switched off.
 */
#include "editor/controls/ring_knob_control.h"

namespace osmivane {

using namespace iplug;

namespace {
IVStyle WithoutLabelOrValue(IVStyle style) {
  style.showLabel = false;
  style.showValue = false;
  return style;
}
}  // namespace

RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const IVStyle& style, const IColor& ringColour)
    : IVKnobControl(bounds, paramIdx, "", WithoutLabelOrValue(style), false, false, -135.0f, 135.0f, -135.0f,
                    EDirection::Vertical, 4.0, 2.0f),
      mRingColour(ringColour) {}

void RingKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
  // Drawn first, or it would cover the value arc; a track size of 0 leaves it out.
  if (mTrackSize > 0.0f) g.DrawArc(mRingColour, cx, cy, radius, mAngle1, mAngle2, &mBlend, mTrackSize);
  IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
}

}  // namespace osmivane
