#pragma once
// stream_panel::StateLineControl: one transport's status line, polled from a
// builder every frame and redrawn only when the record changes or, while
// busy, when the dot blinks (on for the first half of every second of the
// steady clock). Ignores the mouse. UI thread.

#include <functional>

#include "editor/controls/state_line.h"
#include "editor/controls/steady_clock.h"
#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

class StateLineControl final : public iplug::IControl {
 public:
  using Getter = std::function<StateLine()>;
  // The getter is required.
  StateLineControl(const iplug::IRECT& bounds, const iplug::IText& titleStyle, const iplug::IText& detailStyle,
                   const iplug::IColor& okColour, Getter getter, SteadyClock clock = RealSteadyClock());
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IColor DotColour() const;

  iplug::IText mTitleStyle;
  iplug::IText mDetailStyle;
  iplug::IColor mOkColour;
  iplug::IColor mIdleColour{56, 250, 250, 250};
  iplug::IColor mBusyColour{255, 255, 157, 46};
  iplug::IColor mErrorColour{255, 255, 90, 90};
  Getter mGetter;
  SteadyClock mClock;
  StateLine mCached;
  bool mBlinkOn = true;
};

}  // namespace osmivane::stream_panel
