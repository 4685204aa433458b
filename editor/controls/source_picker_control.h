#pragma once
// stream_panel::SourcePickerControl: the NDI source box. Shows the chosen
// name (in the missing colour while it is not on the network, "Pick a
// source" when none is chosen); a left click lists the sources on the
// network and keeps a chosen one that went away as a remembered entry. A
// choice is judged against the names the menu showed. UI thread.

#include <functional>
#include <string>
#include <vector>

#include "editor/controls/stream_panel_look.h"

namespace osmivane::stream_panel {

// True when names holds name, byte for byte.
bool ContainsName(const std::vector<std::string>& names, const std::string& name);

class SourcePickerControl final : public HoverBoxControl {
 public:
  using NameGetter = std::function<std::string()>;
  using NamesGetter = std::function<std::vector<std::string>()>;
  using Chooser = std::function<void(const std::string&)>;

  // The three callables are required.
  SourcePickerControl(const iplug::IRECT& bounds, const iplug::IText& style, const iplug::IColor& missingColour,
                      NameGetter current, NamesGetter names, Chooser chooser, std::string emptyListText);

  void OnMouseDown(float x, float y, const iplug::IMouseMod& mod) override;
  void OnPopupMenuSelection(iplug::IPopupMenu* menu, int valIdx) override;
  void Draw(iplug::IGraphics& g) override;
  bool IsDirty() override;

 private:
  iplug::IText mStyle;
  iplug::IColor mMissingColour;
  NameGetter mCurrent;
  NamesGetter mNames;
  Chooser mChooser;
  std::string mEmptyListText;
  iplug::IPopupMenu mMenu;
  std::vector<std::string> mOffered;
  std::string mCachedName;
  bool mCachedMissing = false;
  iplug::IColor mBoxFill = kBoxFill;
  iplug::IColor mBorder = kBorder;
  iplug::IColor mHoverBorder = kHoverBorder;
  iplug::IColor mPlaceholder = kDimText;
};

}  // namespace osmivane::stream_panel
