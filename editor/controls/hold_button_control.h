#pragma once
// stream_panel::HoldButtonControl: a labelled button that reports true to
// its setter while held with the left button and false at the release,
// whatever the button and wherever the pointer (the release goes to the
// control that took the press). A button destroyed while held (the editor
// rebuilt or closed during the hold) reports false as it goes, so nothing it
// revealed stays revealed. UI thread.

#include <functional>
#include <string>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class HoldButtonControl final : public iplug::IControl {
 public:
  using Setter = std::function<void(bool held)>;

  // The setter is required.
  HoldButtonControl(const iplug::IRECT& bounds, std::string label, const iplug::IText& style, Setter setter);
  ~HoldButtonControl() override;

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;

  bool IsHeld() const { return mHeld; }

 private:
  std::string mLabel;
  iplug::IText mStyle;
  Setter mSetter;
  bool mHeld = false;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mPressedFill = kPressedFill;
};

}  // namespace osmivane::stream_panel
