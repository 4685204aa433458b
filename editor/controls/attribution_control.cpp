/*
 * Draws the notice and the link as one centred line and opens the site on a click. Draw stores the
 * link's rectangle, and OnMouseDown tests against it, so the clickable area matches what was last
 * drawn.
 */
#include "editor/controls/attribution_control.h"

#include "editor/controls/ndi_vendor.h"

namespace osmivane::stream_panel {

using namespace iplug;

namespace {
constexpr float kSpace = 4.0f;
}

AttributionControl::AttributionControl(const IRECT& bounds, const IText& noticeStyle, const IText& linkStyle)
    : IControl(bounds), mNoticeStyle(noticeStyle), mLinkStyle(linkStyle) {}

void AttributionControl::Draw(IGraphics& g) {
  IRECT measured = mRECT;
  const float w1 = g.MeasureText(mNoticeStyle, kNdiNotice, measured);
  // MeasureText writes into the rectangle it is given, so it is reset before the second
  // measurement.
  measured = mRECT;
  const float w2 = g.MeasureText(mLinkStyle, kNdiVendorUrl, measured);
  // With widths 200 and 96 around centre 400, the line starts at 250 and the link spans 454 to
  // 550.
  const float x = mRECT.MW() - 0.5f * (w1 + kSpace + w2);
  g.DrawText(mNoticeStyle.WithAlign(EAlign::Near), kNdiNotice, {x, mRECT.T, mRECT.R, mRECT.B}, &mBlend);
  mLinkRect = {x + w1 + kSpace, mRECT.T, x + w1 + kSpace + w2, mRECT.B};
  IText link = mLinkStyle.WithAlign(EAlign::Near);
  if (GetMouseIsOver()) link.mFGColor.A = 255;
  g.DrawText(link, kNdiVendorUrl, mLinkRect, &mBlend);
  const float y = mRECT.MH() + 0.5f * mLinkStyle.mSize;
  g.DrawLine(link.mFGColor, mLinkRect.L, y, mLinkRect.R, y, &mBlend, 1.0f);
}

void AttributionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (!mod.L || mLinkRect.Empty() || !mLinkRect.Contains(x, y) || !GetUI()) return;
  GetUI()->OpenURL(kNdiVendorUrl);
}

}  // namespace osmivane::stream_panel
