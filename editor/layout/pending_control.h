#pragma once
// PendingControl: holds the place of a control that is still being built
// (status lines, feed name, meters, dropouts, pickers, the listen row, the
// settings menu, update pill and preset bar): its rectangle in the attach
// order the layout gives it, a faint outline and its class name, so the
// layout, its listing and its snapshots are whole before every control is.
// Takes no mouse. UI thread.

#include <string>

#include "platform/graphics/icontrol.h"

namespace osmivane {

class PendingControl final : public iplug::IControl {
 public:
  // className: the control that will stand here, with its namespace below
  // osmivane (e.g. "stream_panel::StateLineControl").
  PendingControl(const iplug::IRECT& bounds, std::string className);

  void Draw(iplug::IGraphics& g) override;
  const std::string& ClassName() const { return mClassName; }

 private:
  std::string mClassName;
};

}  // namespace osmivane
