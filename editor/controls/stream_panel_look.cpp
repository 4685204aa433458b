/*
 * Drawing and input helpers for the boxes: the box and its triangle are painted from the caller's
 * rectangle, and menu answers are checked before use.
 */
#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

using namespace iplug;

void DrawBox(IGraphics& g, const IRECT& box, const IColor& fill, const IColor& border, const IBlend* blend) {
  g.FillRoundRect(fill, box, kCornerRadius, blend);
  g.DrawRoundRect(border, box, kCornerRadius, blend, kStroke);
}

void FillDownTriangle(IGraphics& g, const IRECT& box, const IColor& colour, const IBlend* blend) {
  const float m = box.MH() + 0.5f;
  // For a right edge of 100 and a middle of 15, the top side runs from 80 to 89 at 13 and the tip
  // is at 84.5, 18.5.
  g.FillTriangle(colour, box.R - 20.0f, m - 2.5f, box.R - 11.0f, m - 2.5f, box.R - 15.5f, m + 3.0f, blend);
}

int ChosenItemIndex(const IPopupMenu* menu) {
  if (!menu) return -1;
  const int index = menu->GetChosenItemIdx();
  return index >= 0 && index < menu->NItems() && menu->GetItem(index) ? index : -1;
}

void HoverBoxControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  SetDirty(false);
}

void HoverBoxControl::OnMouseOut() {
  IControl::OnMouseOut();
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
