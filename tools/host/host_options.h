#pragma once
// The command line of osmivane-host, parsed into plain records. The texts of
// names and values are kept as typed; the run resolves them against the
// plug-in.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/vst3host/reaper_stand_in.h"

namespace osmivane::host {

struct ParamSetting {
  std::string name;
  std::string value;
};

// A change that falls due when the audio reaches `seconds`.
struct TimedChange {
  enum Kind { kParam, kTrackName, kTrackIndex, kTrackColour, kReaperName, kReaperNumber, kReaperColour, kCapture };
  double seconds = 0.0;
  Kind kind = kParam;
  ParamSetting param;           // kParam
  std::string text;             // names; kCapture: the PNG file
  int64_t number = 0;           // kTrackIndex, kReaperNumber
  std::optional<uint32_t> colour;  // kTrackColour (ARGB), kReaperColour (RGB); none removes it
};

// One of the plug-in's preset operations, run before the audio starts, in
// the order given.
struct PresetAction {
  enum Kind { kList, kSave, kSaveAs, kLoad, kDelete };
  Kind kind = kList;
  std::string name;  // all but kList
};

struct InfoOptions {
  std::string bundle;
  std::string className;
  double rate = 48000.0;  // set up before the display texts are read
};

struct RunOptions {
  enum Source { kSilence, kTone, kInput };

  std::string bundle;
  std::string className;
  std::optional<double> rate;
  std::optional<int> channels;
  int block = 512;
  std::vector<ParamSetting> sets;
  // --text: the plug-in's text settings, changed in its state; in order
  std::vector<ParamSetting> texts;
  std::string loadState;
  std::string saveState;
  Source source = kSilence;
  std::string input;
  double toneHz = 0.0;
  double toneDb = -6.0;
  std::optional<double> seconds;
  bool realtime = false;
  bool offline = false;
  bool inPlace = false;
  std::string output;
  std::string saveInput;
  // channel context; each field is passed only when given
  std::optional<std::string> trackName;
  std::optional<int64_t> trackIndex;
  std::optional<uint32_t> trackColour;  // ARGB
  bool reaper = false;
  ReaperTrack reaperTrack;
  std::set<std::string> reaperWithheld;
  std::vector<TimedChange> changes;
  std::optional<double> statusEvery;
  double leadIn = 0.0;
  double linger = 0.0;
  bool printEdits = false;
  bool printParams = false;
  // --editor: the plug-in's editor in an X11 window of the host's own
  bool editor = false;
  // snapshot: the editor's scale (0: as it would open)
  double scale = 0.0;
  // snapshot: print the editor's control list
  bool listControls = false;
  std::vector<PresetAction> presets;
  bool answerYes = false;  // --answer: how the plug-in's yes/no questions are answered
};

struct Command {
  enum Kind { kHelp, kInfo, kRun, kSnapshot };
  Kind kind = kHelp;
  InfoOptions info;
  RunOptions run;
};

struct ParseResult {
  std::optional<Command> command;  // none on a usage error
  std::string error;
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace osmivane::host
