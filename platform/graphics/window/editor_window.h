#pragma once
// EditorWindow: the editor's X11 window, a pugl child of a parent window
// (the host's), with an OpenGL context the graphics draws into through
// NanoVG. It turns pugl's events into the graphics' events, serves the
// clipboard and the cursor, and resizes itself when the editor does.
//
// Nothing runs by itself: the owner calls ProcessEvents when the X
// connection (ConnectionFd) is readable and OnFrameTimer about every 16 ms,
// both on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/graphics_platform.h"

namespace iplug {

class IGraphics;

class EditorWindow final : public GraphicsPlatform {
 public:
  // Opens the window at g's window size inside parent and gives g its GL
  // back end. Null with a reason when no window or context can be made.
  static std::unique_ptr<EditorWindow> Open(IGraphics& g, uintptr_t parent, std::string& error);
  ~EditorWindow() override;

  int ConnectionFd() const;
  uintptr_t NativeWindow() const;
  void ProcessEvents();
  // The frame: asks the controls and redraws when something changed.
  void OnFrameTimer();
  // The host resized the parent: the window follows (pixels).
  void SetSize(int width, int height);

  // Called when the editor changed its own size (pixels): the host's frame
  // should follow.
  std::function<void(int width, int height)> onResizeRequest;

  // GraphicsPlatform
  void SetCursor(ECursor cursor) override;
  bool GetClipboardText(std::string& text) override;
  bool SetClipboardText(const std::string& text) override;
  void ResizeWindow(int pixelWidth, int pixelHeight) override;
  void RequestRedraw() override;
  bool PumpEvents() override;

  struct Impl;

 private:
  explicit EditorWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

}  // namespace iplug
