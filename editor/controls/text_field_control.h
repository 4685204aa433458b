#pragma once
// stream_panel::TextFieldControl: one text setting in a box; a left click
// opens the text entry over it (value index -1, so the entered text comes
// back to OnTextEntryCompletion and goes to the setter as typed). A masked
// field shows one bullet per byte until its reveal getter says true. The
// value shown follows the getter, polled every frame; one wider than the
// box ends in "…" (the entry shows it whole while it is edited). UI thread.

#include <functional>
#include <string>

#include "editor/controls/stream_panel_look.h"
#include "platform/graphics/text_ellipsis.h"

namespace osmivane::stream_panel {

class TextFieldControl final : public HoverBoxControl {
 public:
  using Getter = std::function<std::string()>;
  using Setter = std::function<void(const std::string&)>;
  using RevealGetter = std::function<bool()>;

  // getter and setter are required; an empty reveal getter counts as false;
  // a null unit as none. maxLength: the characters the entry accepts.
  TextFieldControl(const iplug::IRECT& bounds, const iplug::IText& style, const iplug::IText& entryStyle, Getter getter,
                   Setter setter, int maxLength, bool masked, RevealGetter reveal, const char* unit);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

  // What Draw shows for the cached value.
  std::string ShownText() const;

 private:
  iplug::IText mStyle;
  iplug::IText mEntryStyle;
  Getter mGetter;
  Setter mSetter;
  int mMaxLength;
  bool mMasked;
  RevealGetter mReveal;
  std::string mUnit;
  std::string mCachedText;
  iplug::TextEllipsis mEllipsis;
  bool mCachedReveal = false;
  iplug::IColor mBoxFill = kBoxFill;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mHoverBorder = kHoverBorder;
  iplug::IColor mUnitColour = kDimText;
};

}  // namespace osmivane::stream_panel
