#pragma once
// stream_panel::CopyButtonControl: the small "Copy" button of a listen row.
// A left press and its release (wherever the pointer is then) copy the
// getter's text to the clipboard; after a successful copy it reads "Copied"
// until 1.5 s after the last one. UI thread.

#include <functional>
#include <string>

#include "editor/controls/stream_panel_look.h"
#include "editor/controls/steady_clock.h"

namespace osmivane::stream_panel {

class CopyButtonControl final : public iplug::IControl {
 public:
  using TextGetter = std::function<std::string()>;
  static constexpr std::chrono::nanoseconds kCopiedFor{1'500'000'000};

  // The getter is required.
  CopyButtonControl(const iplug::IRECT& bounds, const iplug::IText& style, TextGetter text,
                    SteadyClock clock = RealSteadyClock());

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mStyle;
  TextGetter mText;
  SteadyClock mClock;
  bool mPressed = false;
  bool mCopied = false;
  SteadyTime mCopiedUntil{};
  iplug::IColor mBorder = kBorder;
  iplug::IColor mPressedFill = kPressedFill;
};

}  // namespace osmivane::stream_panel
