/*
 * Caches the getter's text in IsDirty and draws that copy in Draw, so drawing never calls the
 * getter.
 */
#include "editor/controls/note_control.h"

#include "editor/controls/draw_wrapped.h"
#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

using namespace iplug;

NoteControl::NoteControl(const IRECT& bounds, const IText& style, Getter getter)
    : IControl(bounds), mStyle(style), mGetter(std::move(getter)) {
  mIgnoreMouse = true;
}

bool NoteControl::IsDirty() {
  const bool changed = Poll(mCachedText, mGetter());
  return changed || IControl::IsDirty();
}

// The returned y is dropped, because nothing is drawn below the note.
void NoteControl::Draw(IGraphics& g) { DrawWrapped(*this, g, mStyle, mCachedText, mRECT.T); }

}  // namespace osmivane::stream_panel
