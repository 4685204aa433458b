#pragma once
// IVKnobControl: the kit's vector knob. The value arc (indicator track) runs
// from the anchor angle to the value's angle; dragging changes the value by
// the pointer's movement over the knob's height divided by the gearing (ten
// times finer with Ctrl or Shift). Angles in degrees, 0 at twelve o'clock,
// clockwise. Follows its parameter by polling it in IsDirty.

#include <array>
#include <string>

#include "platform/graphics/igraphics.h"

namespace iplug {

enum EVColor { kBG = 0, kFG, kPR, kFR, kHL, kSH, kX1, kX2, kX3, kNumVColors };

struct IVColorSpec {
  std::array<IColor, kNumVColors> mColors{
      IColor{0, 0, 0, 0},       IColor{255, 200, 200, 200}, IColor{255, 235, 235, 235},
      IColor{255, 70, 70, 70},  IColor{30, 255, 255, 255},  IColor{60, 0, 0, 0},
      IColor{255, 249, 206, 34}, IColor{255, 48, 166, 186}, IColor{255, 249, 206, 34}};
  const IColor& GetColor(EVColor c) const { return mColors[static_cast<size_t>(c)]; }
};

struct IVStyle {
  bool showLabel = true;
  bool showValue = true;
  IVColorSpec colorSpec;
  IText labelText{14.0f, {255, 0, 0, 0}};
  IText valueText{14.0f, {255, 0, 0, 0}};
  bool drawFrame = true;
  bool drawShadows = false;
  float frameThickness = 1.0f;
  float widgetFrac = 1.0f;
  float pointerThickness = 1.5f;
};

enum class EDirection { Vertical, Horizontal };

class IVKnobControl : public IControl {
 public:
  IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = {},
                bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.0f, float a2 = 135.0f,
                float aAnchor = -135.0f, EDirection direction = EDirection::Vertical, double gearing = 4.0,
                float trackSize = 2.0f);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  bool IsDirty() override;

  // The value arc from the anchor to angle, in the style's first extra colour.
  virtual void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius);
  virtual void DrawWidget(IGraphics& g);
  float ValueAngle() const { return mAngle1 + static_cast<float>(mValue) * (mAngle2 - mAngle1); }
  IRECT WidgetBounds() const;

 protected:
  std::string mLabel;
  IVStyle mStyle;
  bool mValueIsEditable;
  bool mValueInWidget;
  float mAngle1;
  float mAngle2;
  float mAnchorAngle;
  EDirection mDirection;
  double mGearing;
  float mTrackSize;
};

}  // namespace iplug
