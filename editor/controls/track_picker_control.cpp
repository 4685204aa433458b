/*
 * Tracks are numbered by position from 1. IsDirty turns the chosen number and the stream's list
 * into the text and missing flag that Draw shows. A click builds the menu through AddTrackItem,
 * which fills mItemIds in step with mMenu, and the answer's index is looked up there. An id of 0
 * marks a row that chooses nothing.
 */
#include "editor/controls/track_picker_control.h"

namespace osmivane::stream_panel {

using namespace iplug;

namespace {

std::string TrackText(int32_t n) { return "Track " + std::to_string(n); }

}  // namespace

TrackPickerControl::TrackPickerControl(const IRECT& bounds, const IText& style, const IColor& missingColour,
                                       ChosenGetter chosen, TracksGetter tracks, Chooser chooser)
    : HoverBoxControl(bounds), mStyle(style), mMissingColour(missingColour), mChosen(std::move(chosen)),
      mTracks(std::move(tracks)), mChooser(std::move(chooser)) {}

bool TrackPickerControl::IsDirty() {
  const int32_t n = mChosen();
  const std::vector<Item> items = mTracks();
  // With 3 tracks, 5 is missing, while 3 passes and reads index 2 below, so the last branch cannot
  // run past the list. An empty list never counts as missing.
  const bool missing = !items.empty() && n > static_cast<int32_t>(items.size());
  std::string text;
  if (missing) {
    text = TrackText(n) + " \xC2\xB7 not in this stream";
  } else if (items.empty()) {
    text = TrackText(n) + " \xC2\xB7 \xE2\x80\x94";
  } else {
    // n below 1 never comes from the parameter; the first track stands in.
    text = items[static_cast<size_t>(n >= 1 ? n - 1 : 0)].label;
  }
  bool changed = Poll(mCachedText, std::move(text));
  changed = Poll(mCachedMissing, missing) || changed;
  return changed || IControl::IsDirty();
}

void TrackPickerControl::Draw(IGraphics& g) {
  DrawBox(g, mRECT, mBoxFill, GetMouseIsOver() ? mHoverBorder : mBorder, &mBlend);
  const IText text = mCachedMissing ? mStyle.WithFGColor(mMissingColour) : mStyle;
  g.DrawText(text, mCachedText.c_str(), MenuBoxTextRect(mRECT), &mBlend);
  FillDownTriangle(g, mRECT, mStyle.mFGColor, &mBlend);
}

// Every row goes through here, titles and separators included. A row added to mMenu directly would
// shift the ids of all rows after it, and later choices would pick the wrong track.
void TrackPickerControl::AddTrackItem(const std::string& label, int32_t id, int flags) {
  mMenu.AddItem(label.c_str(), flags);
  mItemIds.push_back(id);
}

void TrackPickerControl::OnMouseDown(float, float, const IMouseMod& mod) {
  if (!mod.L || !GetUI()) return;
  mMenu.Clear();
  mItemIds.clear();
  const std::vector<Item> items = mTracks();
  const int32_t n = mChosen();
  constexpr int kChecked = IPopupMenu::Item::kChecked;
  constexpr int kDisabled = IPopupMenu::Item::kDisabled;
  if (items.empty()) {
    AddTrackItem("No stream yet: a track by its position", 0, IPopupMenu::Item::kTitle);
    for (int32_t k = 1; k <= kPickable; ++k) AddTrackItem(TrackText(k), k, k == n ? kChecked : 0);
  } else {
    AddTrackItem("In this stream", 0, IPopupMenu::Item::kTitle);
    for (size_t at = 0; at < items.size(); ++at) {
      const int32_t i = static_cast<int32_t>(at) + 1;
      const Item& item = items[at];
      // Tracks from the ninth on are listed but cannot be picked, and carry no check mark even
      // when chosen.
      if (i > kPickable) {
        AddTrackItem(item.label + " \xC2\xB7 past the eight Osmivane can pick", 0, kDisabled);
      } else if (item.playable) {
        AddTrackItem(item.label, i, i == n ? kChecked : 0);
      } else {
        // A chosen track that is not playable keeps its check mark, so the menu still shows what
        // is set.
        AddTrackItem(item.label + " \xC2\xB7 not played", 0, kDisabled | (i == n ? kChecked : 0));
      }
    }
    // With two playable tracks and n = 5 the ids are 0, 1, 2, 0, 0, 5. The remembered row carries
    // its real number, so picking it sends 5 to the chooser again.
    if (static_cast<int32_t>(items.size()) < n) {
      AddTrackItem("", 0, IPopupMenu::Item::kSeparator);
      AddTrackItem("Remembered, not in this stream", 0, IPopupMenu::Item::kTitle);
      AddTrackItem(TrackText(n), n, kChecked);
    }
  }
  GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
}

void TrackPickerControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
  const int index = ChosenItemIndex(menu);
  if (index < 0) return;
  // The number was fixed when the menu opened, so a stream that changes meanwhile does not alter
  // it.
  if (static_cast<size_t>(index) < mItemIds.size() && mItemIds[static_cast<size_t>(index)] > 0) {
    mChooser(mItemIds[static_cast<size_t>(index)]);
  }
  SetDirty(false);
}

}  // namespace osmivane::stream_panel
