/*
 * Draws a feed's name in a box with its note and warning below, all from one cached FeedName.
 * IsDirty refreshes that cache from the getter and Draw reads nothing else, so a frame shows only
 * what the last poll stored.
 */
#include "editor/controls/feed_name_control.h"

#include "editor/controls/draw_wrapped.h"
#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

using namespace iplug;

FeedNameControl::FeedNameControl(const IRECT& bounds, const IText& headingStyle, const IText& nameStyle,
                                 const IText& notesStyle, Getter getter)
    : IControl(bounds), mHeadingStyle(headingStyle), mNameStyle(nameStyle), mNotesStyle(notesStyle),
      mGetter(std::move(getter)) {
  SetIgnoreMouse(true);
}

bool FeedNameControl::IsDirty() {
  // Polled before the base class is asked, so the cache is refreshed even when the control is
  // already dirty.
  const bool changed = Poll(mCached, mGetter());
  return changed || IControl::IsDirty();
}

void FeedNameControl::Draw(IGraphics& g) {
  const IRECT& b = mRECT;
  g.DrawText(mHeadingStyle, "FEED NAME", {b.L, b.T, b.R, b.T + 14.0f}, &mBlend);
  DrawBox(g, {b.L, b.T + 16.0f, b.R, b.T + 42.0f}, mBoxColour, mBoxBorderColour, &mBlend);
  const IRECT name{b.L + 9.0f, b.T + 16.0f, b.R - 9.0f, b.T + 42.0f};
  g.DrawText(mNameStyle, mNameEllipsis.Fit(g, mNameStyle, mCached.name, name.W()).c_str(), name, &mBlend);
  // The running y lets the warning follow the note; with no note it moves up into the note's
  // place.
  float y = b.T + 42.0f + 6.0f;
  if (!mCached.note.empty()) {
    const IText note = mCached.noteIsError ? mNotesStyle.WithFGColor(mErrorColour) : mNotesStyle;
    y = DrawWrapped(*this, g, note, mCached.note, y);
  }
  if (!mCached.warning.empty()) {
    DrawWrapped(*this, g, mNotesStyle.WithFGColor(mWarningColour), mCached.warning, y + 4.0f);
  }
}

}  // namespace osmivane::stream_panel
