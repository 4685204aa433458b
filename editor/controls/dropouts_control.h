#pragma once
// stream_panel::DropoutsControl: the "DROPOUTS" row: the column transport's
// count since the last reset (orange above zero) and a "Reset" button. Only
// a left press inside the button resets; the count drops on the first poll
// after the transport cleared it. UI thread.

#include <cstdint>
#include <functional>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class DropoutsControl final : public iplug::IControl {
 public:
  using CountGetter = std::function<uint32_t()>;
  using Reset = std::function<void()>;

  // Both callables are required.
  DropoutsControl(const iplug::IRECT& bounds, const iplug::IText& labelStyle, const iplug::IText& countStyle,
                  const iplug::IText& buttonStyle, CountGetter count, Reset reset);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

  // The Reset button: left and top edges inside, right and bottom outside.
  iplug::IRECT ResetButton() const;
  bool InResetButton(float x, float y) const;

 private:
  iplug::IText mLabelStyle;
  iplug::IText mCountStyle;
  iplug::IText mButtonStyle;
  CountGetter mCount;
  Reset mReset;
  uint32_t mCachedCount = 0;
  float mPointerX = 0.0f;
  float mPointerY = 0.0f;
  iplug::IColor mOrange = kOrange;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mButtonHoverFill = kButtonHoverFill;
};

}  // namespace osmivane::stream_panel
