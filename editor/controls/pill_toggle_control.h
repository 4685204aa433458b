#pragma once
// PillToggleControl: a rounded on/off switch on a two-state parameter. Any
// mouse button flips it (a double click is a second flip, never a return to
// the default) and the host hears the change. "Active" (dot in the accent,
// brighter border) is on, or off when inverted; the label follows the value.
// UI thread.

#include <string>

#include "platform/graphics/igraphics.h"

namespace osmivane {

class PillToggleControl final : public iplug::IControl {
 public:
  PillToggleControl(const iplug::IRECT& bounds, int paramIdx, std::string offLabel, std::string onLabel,
                    const iplug::IText& labelStyle, float dotScale, const iplug::IColor& accent, bool inverted);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;

 private:
  iplug::IColor mFill{255, 20, 20, 20};
  iplug::IColor mInactiveBorder{56, 250, 250, 250};
  iplug::IColor mActiveBorder{107, 250, 250, 250};
  iplug::IColor mActiveDot;
  iplug::IColor mInactiveDot{56, 250, 250, 250};
  std::string mOffLabel;
  std::string mOnLabel;
  iplug::IText mLabelStyle;
  float mDotScale;
  bool mInverted;
};

}  // namespace osmivane
