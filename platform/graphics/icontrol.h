#pragma once
// iplug::IControl: one rectangle of the editor that draws itself and answers
// the pointer. The graphics owns its controls, asks each IsDirty exactly once
// per frame, clears the dirty flag before drawing and draws each control
// clipped to its rectangle grown by 0.75. UI thread only.

#include <functional>
#include <string>

#include "platform/graphics/igraphics_types.h"

namespace iplug {

class IGraphics;
class IPlugVST3;
class IParam;
class IPopupMenu;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
 public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- what the graphics calls (positions in base units)
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod) {}
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {}
  // dX, dY: the pointer's movement in base units (pixels / total scale).
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {}
  // Default: a parameter-bound control returns to its parameter's default;
  // a control without one takes the second press as a press.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnResize() {}
  // Answers a menu this control opened: the menu with its chosen item, or
  // null when the menu was dismissed.
  virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {}
  virtual void OnTextEntryCompletion(const char* str, int valIdx) {}
  virtual void Draw(IGraphics& g) = 0;
  virtual void SetText(const IText& text) { mText = text; }
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  virtual bool IsDirty() { return mDirty; }

  // Marks the control for redraw; with triggerAction the value goes to the
  // parameter (and OnParamChangeUI) through the delegate, every other control
  // on the parameter takes it (SetValueFromDelegate), then the action runs.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  void ClearDirty() { mDirty = false; }
  // The parameter changed elsewhere: show it without sending it back.
  virtual void SetValueFromDelegate(double normalized);
  virtual void SetValueToDefault();
  void SetValue(double normalized) { mValue = normalized; }
  double GetValue() const { return mValue; }

  void SetTargetAndDrawRECTs(const IRECT& r) {
    mRECT = mTargetRECT = r;
    OnResize();
  }
  void SetRECT(const IRECT& r) { mRECT = r; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }

  int GetParamIdx() const { return mParamIdx; }
  // The bound parameter, null without a delegate or parameter.
  const IParam* GetParam() const;
  IPlugVST3* GetDelegate() const;
  IGraphics* GetUI() const { return mGraphics; }
  int GetTag() const { return mTag; }

  void SetActionFunction(IActionFunction action) { mAction = std::move(action); }
  const IText& GetText() const { return mText; }
  const IBlend& GetBlend() const { return mBlend; }

  void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  int GetTextEntryLength() const { return mTextEntryLength; }

  // Opens a text entry over bounds with the parameter's current display text.
  void PromptUserInput(const IRECT& bounds);

  // ---- for the graphics only
  void Attach(IGraphics* graphics, int tag) {
    mGraphics = graphics;
    mTag = tag;
  }

 protected:
  IGraphics* mGraphics = nullptr;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  double mValue = 0.0;
  IActionFunction mAction;
  IText mText;
  IBlend mBlend;
  int mTag = kNoTag;
  int mTextEntryLength = 255;
  bool mDirty = true;
  bool mMouseIsOver = false;
  bool mIgnoreMouse = false;
  bool mHide = false;
};

}  // namespace iplug
