#pragma once
// stream_panel::FeedNameControl: the "FEED NAME" heading, the name in a box
// (ending in "…" when it is wider)
// and, word-wrapped below it (DrawWrapped), the note (red when it is an
// error) and the warning (orange). Polls its getter every frame and redraws
// only on change; ignores the mouse. UI thread.

#include <functional>

#include "editor/controls/feed_name.h"
#include "platform/graphics/igraphics.h"
#include "platform/graphics/text_ellipsis.h"

namespace osmivane::stream_panel {

class FeedNameControl final : public iplug::IControl {
 public:
  using Getter = std::function<FeedName()>;
  // The getter is required.
  FeedNameControl(const iplug::IRECT& bounds, const iplug::IText& headingStyle, const iplug::IText& nameStyle,
                  const iplug::IText& notesStyle, Getter getter);
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mHeadingStyle;
  iplug::IText mNameStyle;
  iplug::IText mNotesStyle;
  Getter mGetter;
  FeedName mCached;
  iplug::TextEllipsis mNameEllipsis;
  iplug::IColor mBoxColour{255, 14, 14, 14};
  iplug::IColor mBoxBorderColour{18, 250, 250, 250};
  iplug::IColor mWarningColour{255, 255, 157, 46};
  iplug::IColor mErrorColour{255, 255, 90, 90};
};

}  // namespace osmivane::stream_panel
