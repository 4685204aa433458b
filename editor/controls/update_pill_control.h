#pragma once
// quorvellan::controls::UpdatePillControl: the header's pill announcing a
// newer version ("1.4.0 AVAILABLE"); a press opens its download page. While
// nothing newer is known it is absent: it draws nothing, takes no pointer,
// and the title beneath uses the whole width. Whenever the pill's rectangle
// changes, the title hook hears of it so the title can make room.
//
// Threads: the update check's worker writes the result and the change
// counter under the check's mutex; the pill reads them on the UI thread,
// each under that mutex for one copy only (a frame's poll is one lock and
// one compare). Everything else is UI thread. The plug-in holds the check
// by shared pointer and outlives the editor, so the pointer here does not
// own it.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/graphics/igraphics.h"
#include "services/updates/update_check.h"

namespace iplug {
class IPopupMenu;
}

namespace quorvellan::controls {

class UpdatePillControl final : public iplug::IControl {
 public:
  struct Style {
    iplug::IColor fill{255, 252, 120, 92};
    iplug::IColor hoverFill{255, 253, 146, 124};
    iplug::IColor textColor{255, 10, 10, 10};
    iplug::IText text{11.5f, {255, 10, 10, 10}, "Roboto-Regular", iplug::EAlign::Center};
  };
  using TitleRectHook = std::function<void(const iplug::IRECT& pill)>;

  UpdatePillControl(const iplug::IRECT& bounds, Style style, updates::UpdateCheck* check, TitleRectHook titleHook);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(iplug::IGraphics& g) override;
  void SetText(const iplug::IText& text) override;
  bool IsHit(float x, float y) const override;
  bool IsDirty() override;

  // Re-reads the check's result and lays the pill out.
  void RefreshFromCheck();

  updates::UpdateCheck* Check() const { return mCheck; }
  // All zero while there is no pill.
  const iplug::IRECT& PillRect() const { return mPill; }
  const std::string& PillText() const { return mPillText; }
  const std::string& Link() const { return mLink; }

 private:
  void Remeasure();

  Style mStyle;
  updates::UpdateCheck* mCheck;
  TitleRectHook mTitleHook;
  int32_t mSeen = -1;
  iplug::IRECT mPill;
  std::string mPillText;
  std::string mLink;
  bool mHovered = false;
};

// The settings menu's update items, reaching the check through the pill:
// "Check for updates", checked while checks are on, and a separator; the
// first item switches checks over and redraws the pill (which follows the
// check's counter on its next poll). A null pill or check adds nothing.
void UpdateMenuItems(const UpdatePillControl* pill, iplug::IPopupMenu& menu);
void UpdateMenuAction(UpdatePillControl* pill, int position);

}  // namespace quorvellan::controls
