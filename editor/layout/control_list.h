#pragma once
// The editor's controls as lines of text, one per control in attach order:
// class, rectangle (left, top, right, bottom in base units), tag and
// parameter ("-" for none). What `osmivane-host snapshot --list-controls`
// prints and the layout tests compare. UI thread.

#include <string>
#include <vector>

#include "platform/graphics/igraphics.h"

namespace osmivane {

struct ControlEntry {
  std::string className;  // below osmivane, e.g. "stream_panel::SegmentControl"
  iplug::IRECT rect;
  int tag;
  int param;
};

// The class a control is, below osmivane (or iplug for the kit's).
std::string ControlClassName(const iplug::IControl& control);
std::vector<ControlEntry> ListControls(const iplug::IGraphics& g);
std::string FormatControlList(const std::vector<ControlEntry>& entries);

}  // namespace osmivane
