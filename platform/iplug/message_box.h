#pragma once
// iplug::IMessageBoxes: where the plug-in's message boxes appear. The editor's
// graphics layer shows them while it is open; a scripted host (osmivane-host)
// prints them and answers from its command line. Without either nothing is
// shown: the plug-in drops its errors and counts a question as no.
//
// Called on the user-interface thread only; a box blocks until answered.

namespace iplug {

enum EMsgBoxType { kMB_OK = 0, kMB_YESNO = 4 };
enum EMsgBoxResult { kNoResult = 0, kOK = 1, kYES = 6, kNO = 7 };

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  virtual EMsgBoxResult ShowMessageBox(const char* text, const char* title, EMsgBoxType type) = 0;
};

}  // namespace iplug
