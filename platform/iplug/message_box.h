#pragma once
// iplug::IMessageBoxes: where a scripted host (osmivane-host, through the
// binding's preset interface) shows the plug-in's message boxes: it prints
// them and answers from its command line. Without one, the open editor's
// graphics shows them in its window; without either nothing is shown, and
// the plug-in drops its errors and counts a question as no.
//
// Called on the user-interface thread only; a box blocks until answered.

#include "platform/graphics/igraphics_types.h"  // EMsgBoxType, EMsgBoxResult

namespace iplug {

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  virtual EMsgBoxResult ShowMessageBox(const char* text, const char* title, EMsgBoxType type) = 0;
};

}  // namespace iplug
