/*
 * Draws a knob with optional label and value texts and turns drags into a normalized value from 0
 * to 1. IsDirty pulls the parameter into mValue while the knob is not captured; OnMouseDrag
 * changes mValue and reports it with SetDirty(true). Drawing and dragging both use WidgetBounds,
 * so the text sizes affect the drag's sensitivity as well as the layout.
 */
#include "platform/graphics/kit/ivknob_control.h"

#include <algorithm>
#include <cmath>

#include "platform/iplug/iplug_vst3.h"

namespace iplug {

namespace {
constexpr float kPi = 3.14159265358979f;
}

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing, float trackSize)
    : IControl(bounds, paramIdx), mLabel(label ? label : ""), mStyle(style), mValueIsEditable(valueIsEditable),
      mValueInWidget(valueInWidget), mAngle1(a1), mAngle2(a2), mAnchorAngle(aAnchor), mDirection(direction),
      mGearing(gearing), mTrackSize(trackSize) {}

bool IVKnobControl::IsDirty() {
  // Polling during a drag could put back an older value, and the next movement would then start
  // from it.
  if (const IParam* param = GetParam(); param && GetUI() && GetUI()->GetCapturedControl() != this) {
    const double v = param->GetNormalized();
    if (v != mValue) {
      mValue = v;
      mDirty = true;
    }
  }
  return mDirty;
}

IRECT IVKnobControl::WidgetBounds() const {
  IRECT r = mRECT;
  // The strips cut off here, text size plus 4, must match the rectangles Draw gives the label and
  // the value.
  if (mStyle.showLabel && !mLabel.empty()) r.T += mStyle.labelText.mSize + 4.0f;
  if (mStyle.showValue && !mValueInWidget) r.B -= mStyle.valueText.mSize + 4.0f;
  return r;
}

void IVKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
  if (mTrackSize <= 0.0f) return;
  // The value may lie on either side of the anchor: with an anchor of 0 and an angle of -60 the
  // arc runs from -60 to 0.
  const float a = std::min(mAnchorAngle, angle), b = std::max(mAnchorAngle, angle);
  if (b - a > 0.01f) g.DrawArc(mStyle.colorSpec.GetColor(kX1), cx, cy, radius, a, b, &mBlend, mTrackSize);
}

void IVKnobControl::DrawWidget(IGraphics& g) {
  const IRECT w = WidgetBounds();
  const float cx = w.MW(), cy = w.MH();
  // Leaves room for half the track's stroke and one unit more: a 60 by 60 area with widgetFrac 1
  // and a track of 2 gives 30 - 1 - 1 = 28, and a body of 28 - 2 - 3 = 23.
  const float radius = 0.5f * std::min(w.W(), w.H()) * mStyle.widgetFrac - 0.5f * mTrackSize - 1.0f;
  const float angle = ValueAngle();
  DrawIndicatorTrack(g, angle, cx, cy, radius);
  const float body = radius - mTrackSize - 3.0f;
  const bool pressed = GetUI() && GetUI()->GetCapturedControl() == this;
  g.FillCircle(mStyle.colorSpec.GetColor(pressed ? kPR : kFG), cx, cy, body, &mBlend);
  if (mStyle.drawFrame) {
    const IRECT circle{cx - body, cy - body, cx + body, cy + body};
    g.DrawArc(mStyle.colorSpec.GetColor(kFR), cx, cy, body, 0.0f, 360.0f, &mBlend, mStyle.frameThickness);
    (void)circle;
  }
  // Cosine and sine start at three o'clock, hence the 90 degrees: angle 0 gives (0, -1), which
  // points up because y grows downwards.
  const float rad = (angle - 90.0f) * kPi / 180.0f;
  g.DrawLine(mStyle.colorSpec.GetColor(kFR), cx + 0.3f * body * std::cos(rad), cy + 0.3f * body * std::sin(rad),
             cx + body * std::cos(rad), cy + body * std::sin(rad), &mBlend, mStyle.pointerThickness);
}

void IVKnobControl::Draw(IGraphics& g) {
  if (mStyle.showLabel && !mLabel.empty()) {
    g.DrawText(mStyle.labelText, mLabel.c_str(), {mRECT.L, mRECT.T, mRECT.R, mRECT.T + mStyle.labelText.mSize + 4.0f});
  }
  DrawWidget(g);
  if (mStyle.showValue && !mValueInWidget) {
    if (const IParam* param = GetParam()) {
      const std::string text = param->GetDisplay(mValue, true);
      g.DrawText(mStyle.valueText, text.c_str(), {mRECT.L, mRECT.B - mStyle.valueText.mSize - 4.0f, mRECT.R, mRECT.B});
    }
  }
}

void IVKnobControl::OnMouseDown(float, float, const IMouseMod&) { SetDirty(false); }

void IVKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  const double gearing = (mod.C || mod.S) ? mGearing * 10.0 : mGearing;
  const IRECT w = WidgetBounds();
  const double span = mDirection == EDirection::Vertical ? w.H() : w.W();
  // The texts can use up the whole height of a small knob, and the span is a divisor below.
  if (span <= 0.0) return;
  const double delta = mDirection == EDirection::Vertical ? -dY : dX;
  // Dragging up 20 over a height of 100 with a gearing of 4 adds 20 / 100 / 4 = 0.05, or 0.005
  // with Ctrl or Shift.
  mValue = std::clamp(mValue + delta / span / gearing, 0.0, 1.0);
  SetDirty(true);
}

}  // namespace iplug
