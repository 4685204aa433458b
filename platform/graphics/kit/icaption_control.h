#pragma once
// ICaptionControl: shows its parameter's display text (and label). A press
// opens a menu of the choices, the current one checked by index, for an
// enumerated parameter, else a text entry. It follows the parameter by
// polling it in IsDirty.

#include "platform/graphics/ipopup_menu.h"
#include "platform/graphics/kit/itext_control.h"

namespace iplug {

class ICaptionControl : public ITextControl {
 public:
  ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = {}, const IColor& bg = {0, 0, 0, 0},
                  bool showParamLabel = true);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  bool IsDirty() override;
  void Draw(IGraphics& g) override;
  // The text the caption shows for the parameter's current value.
  std::string CaptionText() const;

 protected:
  bool mShowParamLabel;
  IPopupMenu mMenu;
};

}  // namespace iplug
