#pragma once
// HeadlessPlatform: the window stand-in for tests and the offscreen host:
// a clipboard of its own, the cursor and window sizes it was given, and
// message boxes answered from a script (in order; none left means the box
// closes without a result).

#include <deque>
#include <string>
#include <vector>

#include "platform/graphics/graphics_platform.h"

namespace iplug {

class IGraphics;

class HeadlessPlatform final : public GraphicsPlatform {
 public:
  explicit HeadlessPlatform(IGraphics* graphics = nullptr) : mGraphics(graphics) {}
  void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }

  void SetCursor(ECursor cursor) override { cursors.push_back(cursor); }
  bool GetClipboardText(std::string& text) override {
    text = clipboard;
    return true;
  }
  bool SetClipboardText(const std::string& text) override {
    clipboard = text;
    return true;
  }
  void ResizeWindow(int w, int h) override { windowSizes.push_back({w, h}); }
  bool PumpEvents() override;

  std::string clipboard;
  std::vector<ECursor> cursors;
  std::vector<std::pair<int, int>> windowSizes;
  std::deque<EMsgBoxResult> boxAnswers;
  int pumps = 0;

 private:
  IGraphics* mGraphics;
};

}  // namespace iplug
