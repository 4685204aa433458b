#pragma once
// stream_panel::ShadeControl: a translucent dark fill over a region while
// its getter says so, darkening what was attached before it. Polls every
// frame, redraws only on change, never takes the mouse, so the controls
// under it still answer. UI thread.

#include <functional>

#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

class ShadeControl final : public iplug::IControl {
 public:
  using Getter = std::function<bool()>;
  // The getter is required.
  ShadeControl(const iplug::IRECT& bounds, Getter getter);
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  Getter mGetter;
  bool mCachedFlag = false;
  iplug::IColor mShade{173, 20, 20, 20};
};

}  // namespace osmivane::stream_panel
