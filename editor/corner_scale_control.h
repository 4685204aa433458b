#pragma once
// CornerScaleControl: the grip at the window's bottom right that scales the
// editor between kMinEditorScale and kMaxEditorScale. A drag follows the
// larger of the two pointer movements; a double click returns to scale 1.
// UI thread only.

#include "platform/graphics/igraphics.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

class CornerScaleControl final : public iplug::IControl {
 public:
  explicit CornerScaleControl(const iplug::IRECT& bounds);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  // dX, dY arrive in base units (pixels / scale), so times the current draw
  // scale they are the pointer's pixels: the corner stays under the pointer
  // at every scale.
  void OnMouseDrag(float x, float y, float dX, float dY, const iplug::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::IGraphics& g) override;

 private:
  float mBaseWidth = 880.0f;
  float mMinScale = kMinEditorScale;
  float mMaxScale = kMaxEditorScale;
  iplug::IColor mColour{36, 250, 250, 250};
  iplug::IColor mHoverColour{90, 250, 250, 250};
  float mStartWidth = 0.0f;
  float mDragSum = 0.0f;
  bool mCursorChanged = false;
  iplug::ECursor mSavedCursor = iplug::ECursor::ARROW;
};

}  // namespace osmivane
