#pragma once
// stream_panel::SegmentControl: a row of pills bound to an enumerated
// parameter, one per choice, 6 units apart; a left click on another segment
// chooses it through SetDirty(true) (the host hears it, other controls on
// the parameter follow). It polls nothing: the framework sets its value.
// UI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class SegmentControl final : public iplug::IControl {
 public:
  // widths: one per label, in base units.
  SegmentControl(const iplug::IRECT& bounds, int paramIdx, std::vector<std::string> labels, std::vector<float> widths,
                 const iplug::IText& style, const iplug::IColor& accent);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  // A quick second click is another click, not a return to the default.
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;

  // With n labels: 0 when n is 0 or 1, else (n - 1) x value rounded half away
  // from zero.
  int32_t SelectedIndex() const;
  // Segment i's pill; the gaps belong to none.
  iplug::IRECT SegmentRect(size_t i) const;

 private:
  std::vector<std::string> mLabels;
  std::vector<float> mWidths;
  iplug::IText mStyle;
  iplug::IColor mAccent;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mDimText = kDimText;
};

}  // namespace osmivane::stream_panel
