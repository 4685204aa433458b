#pragma once
// stream_panel::NoteControl: a text from a getter, word-wrapped to the
// control's width from its top (DrawWrapped); lines that do not fit run
// below the bottom and are cut there on screen. Polls every frame, redraws
// only on change, never takes the mouse. UI thread.

#include <functional>
#include <string>

#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

class NoteControl final : public iplug::IControl {
 public:
  using Getter = std::function<std::string()>;
  // The getter is required.
  NoteControl(const iplug::IRECT& bounds, const iplug::IText& style, Getter getter);
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mStyle;
  Getter mGetter;
  std::string mCachedText;
};

}  // namespace osmivane::stream_panel
