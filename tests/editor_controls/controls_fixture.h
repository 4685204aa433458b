#pragma once
// A small editor for the control tests: a delegate with the kinds of
// parameter the controls sit on, which logs what the host is told, and
// helpers that draw one frame into the recording or press through the
// graphics' own dispatch.

#include <string>
#include <vector>

#include "platform/graphics/headless_platform.h"
#include "platform/graphics/igraphics.h"
#include "platform/iplug/iplug_vst3.h"

namespace editor_controls_test {

using namespace iplug;

using Log = std::vector<std::string>;

enum Param { kLevel = 0, kMode, kBypass, kMonitor, kNParams };

inline Config ParamConfig() {
  Config c;
  c.nParams = kNParams;
  return c;
}

class HostLog : public IPlugVST3, public HostEditSink {
 public:
  explicit HostLog(Log& log) : IPlugVST3(InstanceInfo{}, ParamConfig()), mLog(log) {
    GetParam(kLevel)->InitDouble("Level", 0.0, -60.0, 12.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 0, {"Send", "Receive"});
    GetParam(kBypass)->InitBool("Bypass", false);
    GetParam(kMonitor)->InitEnum("Monitor", 0, {"Off", "Left", "Right"});
    SetHostEditSink(this);
  }
  void BeginEdit(uint32_t id) override { mLog.push_back("begin " + std::to_string(id)); }
  void PerformEdit(uint32_t id, double normalized) override {
    char text[64];
    std::snprintf(text, sizeof text, "perform %u %g", id, normalized);
    mLog.push_back(text);
  }
  void EndEdit(uint32_t id) override { mLog.push_back("end " + std::to_string(id)); }

 private:
  Log& mLog;
};

inline const IColor kAccent{255, 60, 200, 120};
inline const IText kStyle(12.0f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
inline const IText kCentred(12.0f, {255, 250, 250, 250});

// An 880 x 562 editor at scale 1 with the fonts loaded and mouse-over on.
struct Editor {
  Log log;
  HostLog delegate{log};
  HeadlessPlatform platform;
  IGraphics g{&delegate, 880, 562, 1.0f};
  Editor() {
    platform.SetGraphics(&g);
    g.SetPlatform(&platform);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    g.EnableMouseOver(true);
  }
  template <typename T>
  T* Add(T* control) {
    g.AttachControl(control);
    return control;
  }
  // One frame (the polls, then the drawing) as recorded draw calls.
  std::vector<DrawCall> Frame() {
    g.StartRecording();
    g.OnFrame();
    return g.TakeRecording();
  }
  void Click(float x, float y, IMouseMod mod = Left()) {
    g.OnMouseDown(x, y, mod);
    g.OnMouseUp(x, y, mod);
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

inline std::vector<DrawCall> Only(const std::vector<DrawCall>& calls, const std::string& op) {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

}  // namespace editor_controls_test
