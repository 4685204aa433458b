#pragma once
// Overlay: what the graphics draws over its controls and hands events to
// first: the popup menu, the text entry and the message box. An overlay
// closes itself through IGraphics::TakeOverlay, keeping itself alive until
// its answer is delivered. UI thread only.

#include <memory>
#include <string>

#include "platform/graphics/igraphics.h"

namespace iplug {

class Overlay {
 public:
  enum Kind { kMenu, kEntry, kBox };
  explicit Overlay(Kind kind) : mKind(kind) {}
  virtual ~Overlay() = default;
  Kind GetKind() const { return mKind; }
  virtual IRECT Bounds() const = 0;
  virtual void Draw(IGraphics& g) = 0;
  // A press anywhere in the window (base units): the overlay decides what a
  // press outside it means; the press never reaches a control.
  virtual void OnMouseDown(IGraphics& g, float x, float y, const IMouseMod& mod) = 0;
  virtual void OnMouseMove(IGraphics& g, float x, float y) {}
  virtual void OnMouseWheel(IGraphics& g, float delta) {}
  virtual bool OnKey(IGraphics& g, IGraphics::Key key, const std::string& text, const IMouseMod& mod) = 0;
  virtual IControl* Owner() const { return nullptr; }
  // A popup menu's items; null for other overlays.
  virtual const IPopupMenu* Menu() const { return nullptr; }
  // Closed by RemoveAllControls: no answer goes anywhere.
  virtual void Abandon() {}

 private:
  Kind mKind;
};

std::unique_ptr<Overlay> MakePopupMenuOverlay(IGraphics& g, IControl& owner, IPopupMenu& menu, const IRECT& anchor,
                                              int valIdx);
std::unique_ptr<Overlay> MakeTextEntryOverlay(IControl& owner, const IText& text, const IRECT& bounds,
                                              const char* str, int valIdx);

// The message box's answer, shared between the box and the nested loop.
struct MessageBoxState {
  bool open = true;
  EMsgBoxResult result = kNoResult;
};
std::unique_ptr<Overlay> MakeMessageBoxOverlay(IGraphics& g, std::string text, std::string title, EMsgBoxType type,
                                               std::shared_ptr<MessageBoxState> state);
// Answers an open box as its button would.
void AnswerMessageBoxOverlay(IGraphics& g, Overlay& box, EMsgBoxResult result);
// Chooses a menu item as a click would (-1 dismisses).
void AnswerPopupMenuOverlay(IGraphics& g, Overlay& menu, int itemIndex);

}  // namespace iplug
