#pragma once
// typed_value::TypedCaptionControl: the value caption under a knob. A left
// press or double click opens a 16-character entry pre-filled with the
// value's display text; the typed text is read by ParseTypedNumber within
// the parameter's range and sent to the host as one gesture, and every
// control on the parameter shows it at once. Text without a number changes
// nothing. While hovered the caption takes the entry style's colour.
// UI thread.

#include "platform/graphics/kit/icaption_control.h"

namespace osmivane {

// Sets a control to a normalised value and redraws it, sending nothing.
struct TypedValueApplier {
  double normalized;
  void operator()(iplug::IControl& control) const;
};

namespace typed_value {

class TypedCaptionControl final : public iplug::ICaptionControl {
 public:
  TypedCaptionControl(const iplug::IRECT& bounds, int paramIdx, const iplug::IText& captionStyle,
                      const iplug::IText& entryStyle);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;

 private:
  iplug::IText mEntryStyle;
};

}  // namespace typed_value
}  // namespace osmivane
