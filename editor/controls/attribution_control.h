#pragma once
// stream_panel::AttributionControl: the footer line with the NDI trademark
// notice and the vendor's address as a link, centred as one line; a left
// press on the link (once it has been drawn) opens the site. The link is
// fully opaque while the pointer is over the control. UI thread.

#include "platform/graphics/igraphics.h"

namespace osmivane::stream_panel {

inline constexpr const char* kNdiNotice = "NDI\xC2\xAE is a registered trademark of Vizrt NDI AB.";

class AttributionControl final : public iplug::IControl {
 public:
  AttributionControl(const iplug::IRECT& bounds, const iplug::IText& noticeStyle, const iplug::IText& linkStyle);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void Draw(iplug::IGraphics& g) override;

  // All zero until the first draw.
  const iplug::IRECT& LinkRect() const { return mLinkRect; }

 private:
  iplug::IText mNoticeStyle;
  iplug::IText mLinkStyle;
  iplug::IRECT mLinkRect;
};

}  // namespace osmivane::stream_panel
