/*
 * Joins a delegate, a headless platform and an IGraphics so that a test can feed in events and
 * compare the calls that follow as plain strings. Host edits and control calls go into one shared
 * Log, so their order relative to each other is checked too, as in "begin 0" before "A down".
 * Editor owns that log and passes a reference to it to the delegate and to the controls made
 * through Add. Its constructor connects platform and graphics in both directions before it loads
 * fonts.
 */
#pragma once
// A small editor for the graphics tests: a delegate with two parameters
// (a level and an enumeration) that logs what the graphics tells the host,
// and a control that logs every call the graphics makes to it.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/headless_platform.h"
#include "platform/graphics/igraphics.h"
#include "platform/iplug/iplug_vst3.h"

namespace graphics_test {

using namespace iplug;

using Log = std::vector<std::string>;

inline Config TwoParamConfig() {
  Config c;
  c.nParams = 2;
  return c;
}

class LoggingDelegate : public IPlugVST3, public HostEditSink {
 public:
  // The base is built with nParams = 2, which is what gives the two GetParam calls below a
  // parameter to set up. A third parameter needs TwoParamConfig raised as well.
  explicit LoggingDelegate(Log& log) : IPlugVST3(InstanceInfo{}, TwoParamConfig()), mLog(log) {
    GetParam(0)->InitDouble("Level", 0.0, -60.0, 12.0, 0.1, "dB");
    GetParam(1)->InitEnum("Codec", 0, {"AAC", "PCM", "Opus"});
    SetHostEditSink(this);
  }
  void BeginEdit(uint32_t id) override { mLog.push_back("begin " + std::to_string(id)); }
  // The value is left out of the log; tests read it from GetParam(id)->Value() instead.
  void PerformEdit(uint32_t id, double) override { mLog.push_back("perform " + std::to_string(id)); }
  void EndEdit(uint32_t id) override { mLog.push_back("end " + std::to_string(id)); }

 private:
  Log& mLog;
};

class LoggingControl : public IControl {
 public:
  LoggingControl(std::string name, const IRECT& r, Log& log, int param = kNoParameter)
      : IControl(r, param), mName(std::move(name)), mLog(log) {}
  void OnMouseDown(float, float, const IMouseMod& m) override { Add(m.R ? "right down" : "down"); }
  void OnMouseUp(float, float, const IMouseMod&) override { Add("up"); }
  void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override {
    Add("drag " + Num(dX) + "," + Num(dY));
  }
  void OnMouseDblClick(float, float, const IMouseMod&) override { Add("dbl"); }
  // The flag is read before the base call, so moves made while it is already set add no second
  // "over".
  void OnMouseOver(float x, float y, const IMouseMod& m) override {
    if (!GetMouseIsOver()) Add("over");
    IControl::OnMouseOver(x, y, m);
  }
  void OnMouseOut() override {
    if (GetMouseIsOver()) Add("out");
    IControl::OnMouseOut();
  }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override {
    Add(menu ? "menu " + std::to_string(menu->GetChosenItemIdx()) : "menu null");
  }
  void OnTextEntryCompletion(const char* str, int valIdx) override { Add(std::string("entry ") + str); }
  bool IsDirty() override {
    ++isDirtyCalls;
    return IControl::IsDirty();
  }
  void Draw(IGraphics& g) override {
    g.FillRect({255, 40, 40, 40}, mRECT);
    if (markDuringDraw) SetDirty(false);
  }
  int isDirtyCalls = 0;
  bool markDuringDraw = false;

 private:
  // With %g a whole delta prints without decimals: 10.0f becomes "10", giving "drag 10,5".
  static std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  void Add(const std::string& what) { mLog.push_back(mName + " " + what); }
  std::string mName;
  Log& mLog;
};

// An 880 x 562 editor at scale 1 with the two fonts loaded and mouse-over on.
struct Editor {
  // Member order matters: the log must exist before the delegate takes a reference to it, and g,
  // declared last, is destroyed before the delegate and platform it points to.
  Log log;
  LoggingDelegate delegate{log};
  HeadlessPlatform platform;
  IGraphics g{&delegate, 880, 562, 1.0f};
  Editor() {
    platform.SetGraphics(&g);
    g.SetPlatform(&platform);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    g.EnableMouseOver(true);
  }
  LoggingControl* Add(const char* name, const IRECT& r, int param = kNoParameter) {
    return static_cast<LoggingControl*>(g.AttachControl(new LoggingControl(name, r, log, param)));
  }
};

}  // namespace graphics_test
