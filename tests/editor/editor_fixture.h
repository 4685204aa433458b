#pragma once
// An open editor on a plug-in of its own, offscreen without a window: the
// headless platform stands in for the window; the idle work runs on demand.
// NDI is off so that idle ticks start no transport.

#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/editor_session.h"
#include "platform/graphics/headless_platform.h"
#include "plugin/osmivane.h"

namespace osmivane::editor_test {

struct OpenEditor {
  Osmivane plugin{iplug::InstanceInfo{}};
  iplug::HeadlessPlatform platform;
  std::unique_ptr<iplug::EditorSession> session;

  // Parameters set before the editor opens (plain values).
  explicit OpenEditor(const std::vector<std::pair<int, double>>& values = {}) {
    plugin.GetParam(kNdi)->Set(0.0);
    for (const auto& [index, value] : values) plugin.GetParam(index)->Set(value);
    session = std::make_unique<iplug::EditorSession>(plugin, &platform);
    platform.SetGraphics(g());
  }
  iplug::IGraphics* g() const { return session->Graphics(); }
  // The host changes a parameter, as automation does.
  void HostSets(int index, double value) {
    plugin.GetParam(index)->Set(value);
    plugin.OnParamChangeUI(index, iplug::kHost);
  }
  // A left click at a point in base units (the editor is at scale 1).
  void Click(float x, float y) {
    iplug::IMouseMod left;
    left.L = true;
    g()->OnMouseDown(x, y, left);
    g()->OnMouseUp(x, y, left);
  }
};

}  // namespace osmivane::editor_test
