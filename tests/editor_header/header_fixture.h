/*
 * Opens the plug-in's editor without a window and lets a test act as the user. A test adds its
 * control to the live graphics, sends it pointer events through the same dispatch a platform would
 * use, and then reads back the draw calls of a frame. Frame draws what is due for drawing, so a
 * control that has not changed may leave no calls.
 */
#pragma once
// The plug-in with its editor open on a headless platform, for the header
// controls to be attached to and driven through the graphics' dispatch.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"

namespace editor_header_test {

using namespace iplug;

// Member order matters: the session uses the plug-in and the platform, so it is declared last and
// destroyed first.
struct OpenEditor {
  osmivane::Osmivane plugin{InstanceInfo{}};
  HeadlessPlatform platform;
  std::unique_ptr<EditorSession> session;
  OpenEditor() {
    // Set before the session exists, so the editor opens with this parameter already at 0.
    plugin.GetParam(osmivane::kNdi)->Set(0.0);
    session = std::make_unique<EditorSession>(plugin, &platform);
    platform.SetGraphics(g());
  }
  IGraphics* g() const { return session->Graphics(); }
  template <typename T>
  T* Add(T* control, int tag = kNoTag) {
    // The graphics owns the control from here on; the returned pointer is for looking at it and
    // dies with it.
    g()->AttachControl(control, tag);
    return control;
  }
  std::vector<DrawCall> Frame() {
    g()->StartRecording();
    g()->OnFrame();
    return g()->TakeRecording();
  }
  void Click(float x, float y, IMouseMod mod = Left()) {
    // Moves first, so the control under the point sees the pointer arrive before the press.
    g()->OnMouseMove(x, y, {});
    g()->OnMouseDown(x, y, mod);
    g()->OnMouseUp(x, y, mod);
  }
  static IMouseMod Left() {
    IMouseMod m;
    m.L = true;
    return m;
  }
  static IMouseMod Right() {
    IMouseMod m;
    m.R = true;
    return m;
  }
};

inline std::vector<std::string> Texts(const std::vector<DrawCall>& calls) {
  std::vector<std::string> out;
  for (const DrawCall& c : calls) {
    if (c.op == "DrawText") out.push_back(c.text);
  }
  return out;
}

}  // namespace editor_header_test
