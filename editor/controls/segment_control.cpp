/*
 * Maps a parameter's 0 to 1 value to one of n pills and back: SelectedIndex turns mValue into an
 * index, and a click writes i / (n - 1), which rounds to the same i again. Draw and OnMouseDown
 * both take their pills from SegmentRect, so the pill seen is the pill hit.
 */
#include "editor/controls/segment_control.h"

#include <cmath>

namespace osmivane::stream_panel {

using namespace iplug;

namespace {
constexpr float kGap = 6.0f;
}

SegmentControl::SegmentControl(const IRECT& bounds, int paramIdx, std::vector<std::string> labels,
                               std::vector<float> widths, const IText& style, const IColor& accent)
    : IControl(bounds, paramIdx), mLabels(std::move(labels)), mWidths(std::move(widths)), mStyle(style),
      mAccent(accent) {
  // SegmentRect reads a width for each label by index, so a short list is filled up with zeros.
  mWidths.resize(mLabels.size(), 0.0f);
}

int32_t SegmentControl::SelectedIndex() const {
  const size_t n = mLabels.size();
  // Also keeps n - 1 from wrapping round when there are no labels. With 4 labels a value of 0.34
  // gives 1.02, so index 1.
  if (n <= 1) return 0;
  return static_cast<int32_t>(std::lround(static_cast<double>(n - 1) * mValue));
}

IRECT SegmentControl::SegmentRect(size_t i) const {
  float x = mRECT.L;
  for (size_t j = 0; j < i; ++j) x += mWidths[j] + kGap;
  return {x, mRECT.T, x + mWidths[i], mRECT.B};
}

void SegmentControl::Draw(IGraphics& g) {
  const int32_t selected = SelectedIndex();
  const float radius = 0.5f * mRECT.H();
  for (size_t i = 0; i < mLabels.size(); ++i) {
    const IRECT r = SegmentRect(i);
    if (static_cast<int32_t>(i) == selected) {
      IColor fill = mAccent;
      fill.A = 56;
      g.FillRoundRect(fill, r, radius, &mBlend);
      g.DrawRoundRect(mAccent, r, radius, &mBlend, kStroke);
      g.DrawText(mStyle, mLabels[i].c_str(), r, &mBlend);
    } else {
      g.DrawRoundRect(mBorder, r, radius, &mBlend, kStroke);
      g.DrawText(mStyle.WithFGColor(mDimText), mLabels[i].c_str(), r, &mBlend);
    }
  }
}

void SegmentControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (!mod.L) return;
  const size_t n = mLabels.size();
  for (size_t i = 0; i < n; ++i) {
    const IRECT r = SegmentRect(i);
    if (r.Empty() || !r.Contains(x, y)) continue;
    // A click on the chosen segment ends here without telling the host of a change.
    if (static_cast<int32_t>(i) != SelectedIndex()) {
      SetValue(n <= 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1));
      SetDirty(true);
    }
    return;
  }
}

void SegmentControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

}  // namespace osmivane::stream_panel
