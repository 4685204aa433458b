#pragma once
// stream_panel::TrackPickerControl: the SRT audio-track box. Shows the chosen
// track's label, "Track n · —" before a stream is there, or "Track n · not in
// this stream" in the missing colour; a left click lists the stream's
// tracks (only the first eight playable ones can be chosen) or, with no
// stream yet, the eight positions. The n-th menu item chooses the n-th id of
// the last opening. UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

class TrackPickerControl final : public HoverBoxControl {
 public:
  // One audio track of the received stream, in stream order.
  struct Item {
    std::string label;  // "Track " + number + " · " + description
    bool playable = false;
    friend bool operator==(const Item&, const Item&) = default;
  };
  using ChosenGetter = std::function<int32_t()>;
  using TracksGetter = std::function<std::vector<Item>()>;
  using Chooser = std::function<void(int32_t track)>;

  static constexpr int kPickable = 8;

  // The three callables are required.
  TrackPickerControl(const iplug::IRECT& bounds, const iplug::IText& style, const iplug::IColor& missingColour,
                     ChosenGetter chosen, TracksGetter tracks, Chooser chooser);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

  // Appends one menu item and the id it chooses (0: chooses nothing).
  void AddTrackItem(const std::string& label, int32_t id, int flags);

 private:
  iplug::IText mStyle;
  iplug::IColor mMissingColour;
  ChosenGetter mChosen;
  TracksGetter mTracks;
  Chooser mChooser;
  iplug::IPopupMenu mMenu;
  std::vector<int32_t> mItemIds;
  std::string mCachedText;
  bool mCachedMissing = false;
  iplug::IColor mBoxFill = kBoxFill;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mHoverBorder = kHoverBorder;
};

}  // namespace osmivane::stream_panel
