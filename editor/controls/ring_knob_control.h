#pragma once
// RingKnobControl: the kit's vector knob with a full ring under its value
// arc: no label, the value neither typed in it nor drawn in it, a track
// from -135 to 135 degrees anchored at -135, vertical drag, gearing 4,
// track thickness 2. A double click returns the parameter to its default.
// UI thread.

#include "platform/graphics/kit/ivknob_control.h"

namespace osmivane {

class RingKnobControl final : public iplug::IVKnobControl {
 public:
  RingKnobControl(const iplug::IRECT& bounds, int paramIdx, const iplug::IVStyle& style,
                  const iplug::IColor& ringColour);

  // The whole ring in the ring colour, then the kit's value arc.
  void DrawIndicatorTrack(iplug::IGraphics& g, float angle, float cx, float cy, float radius) override;

 private:
  iplug::IColor mRingColour;
};

}  // namespace osmivane
