/*
 * Scales the editor from its corner: a press records the window's width in pixels and zeroes the
 * drag sum, then each drag step adds to the sum and sets the clamped ratio to the base width as
 * the new scale.
 */
#include "editor/corner_scale_control.h"

#include <algorithm>

namespace osmivane {

using namespace iplug;

CornerScaleControl::CornerScaleControl(const IRECT& bounds) : IControl(bounds) {}

void CornerScaleControl::Draw(IGraphics& g) {
  g.FillTriangle(GetMouseIsOver() ? mHoverColour : mColour, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

void CornerScaleControl::OnMouseDown(float, float, const IMouseMod&) {
  mStartWidth = static_cast<float>(static_cast<int>(static_cast<float>(GetUI()->Width()) * GetUI()->GetDrawScale()));
  mDragSum = 0.0f;
}

void CornerScaleControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) {
  IGraphics* g = GetUI();
  mDragSum += std::max(dX, dY) * g->GetDrawScale();
  // Only the scale is clamped, not the sum: (1760 + 100) / 880 gives 2.11, held at 2, and the
  // pointer must travel those 100 pixels back before the window shrinks.
  const float s = std::clamp((mStartWidth + mDragSum) / mBaseWidth, mMinScale, mMaxScale);
  if (s != g->GetDrawScale()) g->Resize(880, 562, s, true);
}

void CornerScaleControl::OnMouseDblClick(float, float, const IMouseMod&) {
  IGraphics* g = GetUI();
  g->Resize(g->Width(), g->Height(), 1.0f, true);
}

void CornerScaleControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  // Saved once per visit, or a repeated call would save the resize cursor itself.
  if (!mCursorChanged) {
    mSavedCursor = GetUI()->SetMouseCursor(ECursor::SIZENWSE);
    mCursorChanged = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void CornerScaleControl::OnMouseOut() {
  if (mCursorChanged) {
    GetUI()->SetMouseCursor(mSavedCursor);
    mCursorChanged = false;
  }
  IControl::OnMouseOut();
}

}  // namespace osmivane
