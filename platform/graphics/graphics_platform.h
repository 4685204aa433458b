#pragma once
// GraphicsPlatform: what the graphics needs of the window it lives in. The
// pugl window, the offscreen renderer and the tests' headless platform each
// implement it. UI thread only.

#include <string>

#include "platform/graphics/igraphics_types.h"

namespace iplug {

class GraphicsPlatform {
 public:
  virtual ~GraphicsPlatform() = default;
  virtual void SetCursor(ECursor cursor) {}
  virtual bool GetClipboardText(std::string& text) { return false; }
  virtual bool SetClipboardText(const std::string& text) { return false; }
  // The editor changed its own size: the window follows (pixels).
  virtual void ResizeWindow(int pixelWidth, int pixelHeight) {}
  // Something became dirty outside a frame: draw soon.
  virtual void RequestRedraw() {}
  // One turn of a nested event loop while a message box is open: handle
  // pending events and draw. False when no more events can come (the box
  // then closes without a result).
  virtual bool PumpEvents() { return false; }
};

}  // namespace iplug
