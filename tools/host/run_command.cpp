// run: one instance on a track, fed from a WAV file, a tone or silence, with
// its audio on a thread of its own while the main thread runs the host's run
// loop, as a DAW runs it.

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "plugin/state_texts.h"
#include "tools/host/audio_source.h"
#include "tools/host/commands.h"
#include "tools/host/editor_frame.h"
#include "tools/host/file_read.h"
#include "tools/host/option_limits.h"
#include "tools/vst3host/component_handler.h"
#include "tools/vst3host/host_application.h"
#include "tools/vst3host/param_changes.h"
#include "tools/host/param_value.h"
#include "tools/vst3host/plugin_instance.h"
#include "tools/vst3host/reaper_stand_in.h"
#include "tools/vst3host/run_loop.h"
#include "tools/host/stop_signal.h"
#include "tools/vst3host/text.h"
#include "tools/vst3host/vst3_module.h"
#include "tools/host/wav_reader.h"
#include "tools/host/wav_writer.h"
#include "tools/printable_text.h"

namespace osmivane::host {
namespace {

// RIFF keeps its sizes in 32-bit fields, and this limit lies 64 bytes under the largest value one
// can hold. PrepareSource compares the size of the bare samples with it.
constexpr uint64_t kMaxWavBytes = 0xFFFFFFFFull - 64;
// A saved state is a few kilobytes; anything near this is not one.
constexpr uint64_t kMaxStateBytes = uint64_t(64) << 20;
// The longest the host sleeps or runs its loop before it looks at the stop flag again.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

// A point on the audio timeline where the host does something.
struct TimedEvent {
  // Counted from the start of the run, not of a block. ProcessBlock subtracts the block's start
  // where a parameter change needs an offset.
  int64_t frame = 0;
  enum Kind { kParam, kMainThread, kStatus } kind = kMainThread;
  v3_param_id id = 0;         // kParam
  double normalized = 0.0;    // kParam
  size_t change = 0;          // kMainThread: index into the options' changes
};

// Rounded to the millisecond: frame 512 at 48000 Hz is 0.010667 s and shows as "0.011".
std::string Seconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", s);
  return buffer;
}

// Names and texts from outside, escaped: a track name cannot forge a line.
std::string Quoted(const std::string& text) { return tools::QuotedText(text); }

// `digits` is the least width, filled with leading zeros: 6 for RGB and 8 for ARGB. An RGB value
// of 0x00FF00 thus shows as "00FF00" and not as "FF00".
std::string ColourText(std::optional<uint32_t> colour, int digits) {
  if (!colour) return "none";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, *colour);
  return buffer;
}

// The plug-in's status text is lines of "key: value", and a value may hold a
// name the host gave it (a track name) with a line break of its own. Each
// line is printed escaped; a name the host gave is escaped where it appears
// whole, and any other piece without a "key: " of its own stays on the line
// it belongs to, so no name can forge a status line.
bool StartsWithKey(const std::string& line) {
  // Only the text before the first ": " is tested, and it must be lower-case letters and spaces.
  // "peer name: X" passes, while "Peer: x" and ": x" do not.
  const size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return false;
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return (c >= 'a' && c <= 'z') || c == ' '; });
}

// Joins pieces that are no status line of their own: "track: a", "b" and "state: on" on three
// lines become "track: a\nb", with the break shown as backslash and n, and "state: on". A given
// name whose second line looks like "state: off" would pass the key test, which is why the given
// names are treated first.
std::vector<std::string> StatusTextLines(std::string text, const std::vector<std::string>& names) {
  // A line break inside a given name is held as a private-use character
  // until the line is escaped.
  const std::string held = "\xEE\x80\x80";
  for (const std::string& name : names) {
    if (name.find('\n') == std::string::npos) continue;
    std::string holding = name;
    for (size_t at = holding.find('\n'); at != std::string::npos; at = holding.find('\n', at)) holding.replace(at, 1, held);
    // The search goes on behind the replaced text, so a replacement is not searched again.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + holding.size())) {
      text.replace(at, name.size(), holding);
    }
  }
  const auto escape = [&](const std::string& line) {
    std::string out = tools::PrintableText(line);
    for (size_t at = out.find(held); at != std::string::npos; at = out.find(held, at)) out.replace(at, held.size(), "\\n");
    return out;
  };
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    // The first piece is kept even without a key, since there is no line yet to join it to. Empty
    // pieces before it are dropped; later ones leave only the escaped break on the line above.
    if (!lines.empty() && !StartsWithKey(line)) {
      lines.back() += "\\n" + escape(line);
    } else if (!line.empty()) {
      lines.push_back(escape(line));
    }
    begin = end + 1;
  }
  return lines;
}

// Runs the loop for `seconds`, or until SIGINT or SIGTERM.
void RunLoopFor(RunLoop& loop, double seconds) {
  const auto end = RunLoop::Clock::now() +
                   std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(seconds));
  for (auto now = RunLoop::Clock::now(); now < end && !StopSignalled(); now = RunLoop::Clock::now()) {
    // The stop flag is looked at only between slices, so one long RunFor would hold up a signal
    // until the whole time was over.
    loop.RunFor(std::min<RunLoop::Clock::duration>(end - now, kStopCheck));
  }
}

// Sleeps until `when`, or until SIGINT or SIGTERM.
void SleepUntilOrStopped(std::chrono::steady_clock::time_point when) {
  for (auto now = std::chrono::steady_clock::now(); now < when && !StopSignalled();
       now = std::chrono::steady_clock::now()) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(when - now, kStopCheck));
  }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a full disk shows in the stream's state before
  // it is tested. Left to the destructor, that failure would go unseen.
  file.close();
  return static_cast<bool>(file);
}

// Everything a run owns, in the order it must be torn down (last member
// first): the instance before the host objects, those before the module.
class Run {
 public:
  // Both arguments are kept as references and must outlive the Run. Scheduled events also refer to
  // the options' changes by index.
  Run(const RunOptions& options, Console& console) : mOptions(options), mConsole(console) {}
  int Execute();
  // Prepares the plug-in as a run does, then renders its editor to a PNG.
  int Snapshot();

 private:
  int TearDown();
  // Prepare and the steps it calls print the reason themselves before they return false. The
  // caller only has to return mFailure.
  bool Prepare();
  bool PrepareSource();
  bool ApplyState();
  bool ApplyTexts();
  bool ApplySettings();
  bool ScheduleEvents();
  void PrintPlan() const;
  bool RunPresetActions();
  void PrintCurrentPreset();
  void WaitForIdleTick();
  // AudioThread and ProcessBlock run on the audio thread. The other methods belong to the main
  // thread, and the audio thread reaches HandleOnMain only by posting to mRunLoop.
  void AudioThread();
  void ProcessBlock(int64_t start, int32_t frames, size_t& nextEvent, size_t& nextStatus);
  void HandleOnMain(const TimedEvent& event);
  void ApplyChange(const TimedChange& change);
  void PrintStatus(int64_t frame);
  void PrintParams(const char* when);
  std::vector<std::string> NamesGiven() const;
  bool Finish();
  // Returns false in every case, so a failing step can report and leave in one statement.
  bool Fail(const std::string& error) {
    mConsole.Error(error);
    return false;
  }
  // A mistake on the command line: an option this module, this input file
  // or this run cannot take. It exits 2, as the usage says; a run that
  // fails for any other reason exits 1.
  bool Mistake(const std::string& error) {
    mFailure = 2;
    return Fail(error);
  }

  const RunOptions& mOptions;
  Console& mConsole;

  std::unique_ptr<Vst3Module> mModule;
  std::unique_ptr<RunLoop> mRunLoop;
  std::unique_ptr<ReaperStandIn> mReaper;
  std::unique_ptr<HostApplication> mHost;
  std::unique_ptr<ComponentHandler> mHandler;
  std::unique_ptr<PluginInstance> mInstance;
  std::unique_ptr<EditorFrame> mEditor;
  const ClassInfo* mClass = nullptr;

  double mRate = 48000.0;
  int mChannels = 2;
  int64_t mTotalFrames = 0;
  std::optional<WavAudio> mInputFile;
  AudioSource mSource = AudioSource::Silence();
  // The track as last described to the plug-in. ApplyChange alters one field and sends the whole
  // record again, so the other fields keep their values.
  ChannelContextInfo mTrack;
  bool mSentTrack = false;
  std::vector<TimedEvent> mEvents;        // parameters and changes, by frame
  std::vector<TimedEvent> mStatusEvents;  // by frame
  std::vector<std::pair<v3_param_id, double>> mInitial;  // --set, also given to the first block
  bool mNoStatusNoted = false;
  int mFailure = 1;  // the exit status when Prepare fails

  // audio thread
  WavAudio mOutput;
  WavAudio mFed;
  // One buffer for each channel, a full block long, sized by Execute before the audio thread
  // starts.
  std::vector<std::vector<float>> mIn;
  std::vector<std::vector<float>> mOut;
  ParameterChanges mChanges;
  ParameterChanges mOutputChanges;
  std::vector<ComponentHandler::Edit> mEdits;
  int64_t mBlocks = 0;
  // The frame after the last block that succeeded. It also decides which status lines are still
  // due when the audio ends.
  int64_t mProcessed = 0;
  // Once this is set no further block is processed; the main thread prints it after the join.
  std::string mAudioError;
  bool mStoppedEarly = false;  // written by the audio thread, read after join
  // The wall clock at frame 0 of a paced run, in seconds since the epoch:
  // scripts compare two processes' timelines by it. Written by the audio
  // thread, read after join.
  double mAudioStartWall = 0.0;
};

// Settles the rate, the channel count and the length before the plug-in is created, since its bus
// and processing set-up depend on them. An input file fixes the rate; its channel count is only
// the default, and the track may be wider but not narrower.
bool Run::PrepareSource() {
  if (mOptions.source == RunOptions::kInput) {
    WavReadResult read = ReadWavFile(mOptions.input, &StopSignalled);
    if (!read.audio) return Fail(read.error);
    mInputFile = std::move(read.audio);
    if (mOptions.rate && *mOptions.rate != mInputFile->sampleRate) {
      return Mistake("the input is at " + std::to_string(mInputFile->sampleRate) + " Hz and the run at " +
                  FormatNumber(*mOptions.rate) + " Hz; the host does not resample");
    }
    mRate = mInputFile->sampleRate;
    mChannels = mOptions.channels.value_or(mInputFile->channels);
    if (mInputFile->channels > mChannels) {
      return Mistake("the input has " + std::to_string(mInputFile->channels) + " channels and the track " +
                  std::to_string(mChannels));
    }
  } else {
    mRate = mOptions.rate.value_or(48000.0);
    mChannels = mOptions.channels.value_or(2);
  }
  // A given length wins, then the length of the input file, then one second.
  const double seconds =
      mOptions.seconds.value_or(mInputFile ? static_cast<double>(mInputFile->Frames()) / mRate : 1.0);
  // Rounded, not cut, so a product that falls a hair short of a whole number does not lose a
  // frame. 2.5 s at 44100 Hz is 110250 frames.
  mTotalFrames = std::llround(seconds * mRate);
  // Four bytes for each float sample. Stereo at 48000 Hz makes 384000 bytes a second and so
  // reaches the limit after about 11184 s, a little over three hours. Checking here refuses the
  // run before anything is rendered.
  const uint64_t bytes = static_cast<uint64_t>(mTotalFrames) * static_cast<uint64_t>(mChannels) * 4;
  if ((!mOptions.output.empty() || !mOptions.saveInput.empty()) && bytes > kMaxWavBytes) {
    return Mistake("the output would be larger than the 4 GiB a WAV file holds");
  }
  // This second check of the limits needs the settled rate and frame count, so it cannot come
  // earlier.
  if (std::string problem = RunLimitsProblem(mOptions, mRate, mTotalFrames); !problem.empty()) {
    return Mistake(problem);
  }
  // A silent run matches neither branch and keeps the source the member starts with.
  if (mOptions.source == RunOptions::kTone) {
    mSource = AudioSource::Tone(mOptions.toneHz, mOptions.toneDb, mRate);
  } else if (mInputFile) {
    mSource = AudioSource::File(*mInputFile);
  }
  return true;
}

// Each step leans on those before it: the source settles the rate and channels for the set-up, and
// the instance is created with the host objects. It stops at the first failure and leaves the
// plug-in inactive, which lets Execute and Snapshot share it.
bool Run::Prepare() {
  std::string error;
  mModule = Vst3Module::Load(mOptions.bundle, error);
  if (!mModule) return Fail(error);
  mClass = mModule->FindAudioClass(mOptions.className);
  if (mClass == nullptr) {
    // Without a class name the module is at fault and the exit status stays 1. A name that matches
    // nothing is the user's mistake and gives 2.
    if (mOptions.className.empty()) return Fail("the module has no audio module class");
    return Mistake("the module has no audio class \"" + mOptions.className + "\"");
  }
  if (!PrepareSource()) return false;

  mRunLoop = std::make_unique<RunLoop>();
  // Stays null unless asked for, and the host application is then built with a null pointer in its
  // place.
  if (mOptions.reaper) mReaper = std::make_unique<ReaperStandIn>(mOptions.reaperTrack, mOptions.reaperWithheld);
  mHost = std::make_unique<HostApplication>(mRunLoop.get(), mReaper.get());
  std::function<void(const std::string&)> printEdit;
  if (mOptions.printEdits) printEdit = [this](const std::string& line) { mConsole.Line(line); };
  mHandler = std::make_unique<ComponentHandler>(std::move(printEdit));
  mModule->SetHostContext(mHost->Interface());
  mInstance = PluginInstance::Create(*mModule, *mClass, *mHost, *mHandler, error);
  if (!mInstance) return Fail(error);
  // A count typed with --channels that the plug-in refuses is a mistake on
  // the command line; the count of an input file is the file's.
  if (!mInstance->SetChannels(mChannels, error)) return mOptions.channels ? Mistake(error) : Fail(error);
  if (!mInstance->SetupProcessing(mRate, mOptions.block, mOptions.offline, error)) return Fail(error);

  mTrack.name = mOptions.trackName;
  mTrack.index = mOptions.trackIndex;
  mTrack.colour = mOptions.trackColour;
  if (mTrack.name || mTrack.index || mTrack.colour) {
    mSentTrack = mInstance->SetChannelContext(mTrack);
    if (!mSentTrack) mConsole.Line("note: the plug-in takes no channel context");
  }
  // The order decides who wins: a loaded state would overwrite texts and parameters set before it,
  // so it goes first. The timed changes come last, when their value texts are looked up in a
  // plug-in that already has its rate and state.
  return ApplyState() && ApplyTexts() && ApplySettings() && ScheduleEvents();
}

bool Run::ApplyState() {
  if (mOptions.loadState.empty()) return true;
  std::vector<uint8_t> bytes;
  const FileRead read = ReadRegularFile(mOptions.loadState, kMaxStateBytes, bytes, &StopSignalled);
  if (!read.ok) return Fail("cannot read the state file: " + read.error);
  std::string error;
  if (!mInstance->SetState(bytes, error)) return Fail(error + " from " + mOptions.loadState);
  // The controller's file is optional. It is looked for only when the controller is a separate
  // object, and if it cannot be read the run goes on with the component's state alone.
  std::vector<uint8_t> controllerBytes;
  if (!mInstance->SingleComponent() &&
      ReadRegularFile(mOptions.loadState + ".controller", kMaxStateBytes, controllerBytes, &StopSignalled).ok) {
    mInstance->SetControllerState(controllerBytes);
  }
  mConsole.Line("loaded state from " + mOptions.loadState + " (" + std::to_string(bytes.size()) + " bytes)");
  return true;
}

// The text settings have no parameters: they travel in the plug-in's state,
// so the host changes them there with the plug-in's own chunk code and hands
// the state back, as a project reload would.
bool Run::ApplyTexts() {
  if (mOptions.texts.empty()) return true;
  std::string error;
  // Read after ApplyState, so the edits are made on top of a loaded state and keep the rest of it.
  const auto state = mInstance->GetState(error);
  if (!state) return Fail(error);
  iplug::IByteChunk chunk;
  chunk.PutBytes(state->data(), static_cast<int>(state->size()));
  iplug::IByteChunk edited;
  const bool ok = EditStateTexts(chunk, edited, [&](SendSettings& send, ReceiveSettings& receive) {
    for (const ParamSetting& t : mOptions.texts) SetStateText(t.name, t.value, send, receive);
  });
  if (!ok) return Mistake("the plug-in's state holds no text settings that --text can change");
  if (!mInstance->SetState({edited.GetData(), edited.GetData() + edited.Size()}, error)) return Fail(error);
  for (const ParamSetting& t : mOptions.texts) {
    // Passphrases are secrets: the console shows only that one was set.
    mConsole.Line("text " + t.name + " = " +
                  (IsSecretStateText(t.name) ? "(hidden, " + std::to_string(t.value.size()) + " bytes)" : Quoted(t.value)));
  }
  return true;
}

bool Run::ApplySettings() {
  // Settings are applied in the order typed, so when one parameter is named twice the controller
  // ends on the later value.
  for (const ParamSetting& s : mOptions.sets) {
    const ParamLookup p = FindParameter(*mInstance, s.name);
    if (!p.param) return Mistake(p.error);
    const ValueLookup v = ResolveValue(*mInstance, *p.param, s.value);
    if (!v.normalized) return Mistake(v.error);
    // This reaches the controller only. The processor gets the same value through mInitial, with
    // the block that starts at frame 0.
    mInstance->SetNormalized(p.param->id, *v.normalized);
    mInitial.emplace_back(p.param->id, *v.normalized);
    // The text is asked back from the plug-in, so the line shows the value that was really chosen,
    // which may be written differently from what was typed.
    mConsole.Line("set " + std::to_string(p.param->index) + " " + Quoted(p.param->name) + " = " +
                  Quoted(mInstance->DisplayText(p.param->id, *v.normalized).value_or("")) + " (normalized " +
                  FormatNumber(*v.normalized) + ")");
  }
  return true;
}

// Names and values are resolved here, before any audio, so a typing mistake in a late change ends
// the run at once and not halfway through.
bool Run::ScheduleEvents() {
  for (size_t i = 0; i < mOptions.changes.size(); ++i) {
    const TimedChange& c = mOptions.changes[i];
    TimedEvent e;
    e.frame = std::llround(c.seconds * mRate);
    if (c.kind == TimedChange::kParam) {
      const ParamLookup p = FindParameter(*mInstance, c.param.name);
      if (!p.param) return Mistake(p.error);
      const ValueLookup v = ResolveValue(*mInstance, *p.param, c.param.value);
      if (!v.normalized) return Mistake(v.error);
      e.kind = TimedEvent::kParam;
      e.id = p.param->id;
      e.normalized = *v.normalized;
      mConsole.Line("set at " + Seconds(c.seconds) + " " + std::to_string(p.param->index) + " " +
                    Quoted(p.param->name) + " = " +
                    Quoted(mInstance->DisplayText(p.param->id, *v.normalized).value_or("")) + " (normalized " +
                    FormatNumber(*v.normalized) + ")");
    } else {
      e.kind = TimedEvent::kMainThread;
      e.change = i;
    }
    mEvents.push_back(e);
  }
  if (mOptions.statusEvery) {
    const double every = *mOptions.statusEvery;
    for (int64_t k = 1;; ++k) {
      // Each frame is worked out from k, not by adding to the last one, so rounding does not pile
      // up. Every 0.5 s at 48000 Hz gives 24000, 48000 and so on. In a one-second run both are
      // kept, as the end itself counts.
      const int64_t frame = std::llround(static_cast<double>(k) * every * mRate);
      // The bound on k limits the list when the period is tiny and the frames hardly move on.
      if (frame > mTotalFrames || k > 1000000) break;
      TimedEvent e;
      e.kind = TimedEvent::kStatus;
      e.frame = frame;
      mStatusEvents.push_back(e);
    }
  }
  // Stable, so changes due at the same frame happen in the order they were given. The status
  // events are created in rising order and need no sorting.
  std::stable_sort(mEvents.begin(), mEvents.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
  return true;
}

void Run::PrintPlan() const {
  const std::string source = mOptions.source == RunOptions::kTone
                                 ? "tone " + FormatNumber(mOptions.toneHz) + " Hz at " +
                                       FormatNumber(mOptions.toneDb) + " dBFS"
                             : mOptions.source == RunOptions::kInput ? "file " + mOptions.input
                                                                     : std::string("silence");
  mConsole.Line("plug-in: " + mClass->name + " by " + mModule->Info().vendor +
                (mInstance->SingleComponent() ? " (single component)" : " (separate controller)"));
  mConsole.Line("audio: " + std::to_string(mChannels) + " channels at " + FormatNumber(mRate) + " Hz, blocks of " +
                std::to_string(mOptions.block) + " frames, process mode " +
                (mOptions.offline ? "offline" : "realtime") + ", " +
                (mOptions.realtime ? "paced in real time" : "as fast as possible"));
  mConsole.Line("source: " + source + ", " + std::to_string(mTotalFrames) + " frames (" +
                Seconds(static_cast<double>(mTotalFrames) / mRate) + " s)");
  mConsole.Line("latency: " + std::to_string(mInstance->LatencySamples()) + " samples");
}

// The plug-in's own preset operations, through its preset interface, with
// its message boxes printed and its questions answered by --answer.
bool Run::RunPresetActions() {
  if (mOptions.presets.empty()) return true;
  if (!mInstance->HasPresets()) return Fail("the plug-in offers no preset interface");
  const bool yes = mOptions.answerYes;
  // Installed before the first command, so that a box opened in the middle of one finds its
  // answer. A box that is not a yes/no question is answered with OK.
  mInstance->SetMessageBox([this, yes](const std::string& title, const std::string& text, int32_t type) {
    const bool question = type == V3_OSMIVANE_BOX_YES_NO;
    mConsole.Line("message box " + Quoted(title) + ": " + tools::PrintableText(text) + (question ? (yes ? " -> yes" : " -> no") : ""));
    return static_cast<int32_t>(question ? (yes ? V3_OSMIVANE_ANSWER_YES : V3_OSMIVANE_ANSWER_NO)
                                         : V3_OSMIVANE_ANSWER_OK);
  });
  for (const PresetAction& action : mOptions.presets) {
    if (action.kind == PresetAction::kList) {
      const std::vector<std::string> names = mInstance->PresetNames();
      mConsole.Line("presets: " + std::to_string(names.size()));
      for (const std::string& name : names) mConsole.Line("preset " + Quoted(name));
      continue;
    }
    struct Verb {
      const char* word;
      int32_t command;
    };
    static const std::map<PresetAction::Kind, Verb> kVerbs = {
        {PresetAction::kSave, {"save", V3_OSMIVANE_PRESET_SAVE}},
        {PresetAction::kSaveAs, {"save-as", V3_OSMIVANE_PRESET_SAVE_AS}},
        {PresetAction::kLoad, {"load", V3_OSMIVANE_PRESET_LOAD}},
        {PresetAction::kDelete, {"delete", V3_OSMIVANE_PRESET_DELETE}}};
    // at() throws for a kind without an entry. kList has none, and it has been dealt with above.
    const Verb& verb = kVerbs.at(action.kind);
    mConsole.Line(std::string("preset ") + verb.word + " " + Quoted(action.name));
    const int32_t outcome = mInstance->RunPresetCommand(verb.command, action.name);
    // These two outcomes end the run, while the others go on to print the current preset. After a
    // parked save that must wait for the tick, or the line could still show the state before it.
    if (outcome == V3_OSMIVANE_PRESET_NOT_FOUND) return Fail("there is no preset named " + Quoted(action.name));
    if (outcome == V3_OSMIVANE_PRESET_NOT_OFFERED) return Fail("the plug-in does not offer that preset operation");
    if (outcome == V3_OSMIVANE_PRESET_PARKED) {
      mConsole.Line("preset save-as waits for the next idle tick");
      WaitForIdleTick();
    }
    PrintCurrentPreset();
  }
  return true;
}

// The plug-in's own line for its current preset, as its status gives it.
void Run::PrintCurrentPreset() {
  const std::string text = mInstance->StatusLines();
  const std::string key = "\npreset: ";
  // The added line break lets the key match on the first line as well. It also shifts the
  // positions by one, so `at` is where "preset: " itself begins in `text`: for "a: 1" followed by
  // "preset: X" it is 5, the index of the p.
  const size_t at = ("\n" + text).find(key);
  if (at == std::string::npos) return;
  const size_t end = text.find('\n', at);
  mConsole.Line("current " + text.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

// Runs the host's run loop until the plug-in's idle timer has fired once
// more (bounded: a plug-in without a timer on our loop is not waited for).
void Run::WaitForIdleTick() {
  // The count is taken before the loop runs, so only a later callback ends the wait. A callback of
  // any timer on this loop counts. Running out of time is no error; the caller simply goes on.
  const uint64_t before = mRunLoop->TimerCallbacks();
  const auto deadline = RunLoop::Clock::now() + std::chrono::seconds(5);
  while (mRunLoop->TimerCallbacks() <= before && RunLoop::Clock::now() < deadline) {
    mRunLoop->RunFor(std::chrono::milliseconds(10));
  }
}

// The track kinds change mTrack and leave the switch, to be sent together below. The other kinds
// do all their work inside the switch and return.
void Run::ApplyChange(const TimedChange& c) {
  const std::string at = "change at " + Seconds(c.seconds) + " ";
  switch (c.kind) {
    case TimedChange::kTrackName: mTrack.name = c.text; break;
    case TimedChange::kTrackIndex: mTrack.index = c.number; break;
    case TimedChange::kTrackColour: mTrack.colour = c.colour; break;
    case TimedChange::kReaperName:
      if (mReaper) mReaper->SetName(c.text);
      mConsole.Line(at + "reaper track name = " + Quoted(c.text));
      return;
    case TimedChange::kReaperNumber:
      if (mReaper) mReaper->SetNumber(static_cast<double>(c.number));
      mConsole.Line(at + "reaper track number = " + std::to_string(c.number));
      return;
    case TimedChange::kReaperColour:
      if (mReaper) mReaper->SetColour(c.colour);
      mConsole.Line(at + "reaper track colour = " + ColourText(c.colour, 6));
      return;
    // ScheduleEvents turns parameter changes into events of their own kind, so they take the other
    // path through HandleOnMain.
    case TimedChange::kParam: return;
    case TimedChange::kCapture: {
      std::string error;
      int w = 0, h = 0;
      if (mEditor && mEditor->Capture(c.text, w, h, error)) {
        mConsole.Line("captured " + std::to_string(w) + " " + std::to_string(h) + " " + c.text);
      } else {
        mConsole.Error("cannot capture the editor: " + (mEditor ? error : std::string("no editor")));
      }
      return;
    }
  }
  const bool taken = mInstance->SetChannelContext(mTrack);
  mConsole.Line(at + "track name = " + (mTrack.name ? Quoted(*mTrack.name) : "none") + ", index = " +
                (mTrack.index ? std::to_string(*mTrack.index) : "none") + ", colour = " +
                ColourText(mTrack.colour, 8) + (taken ? "" : " (the plug-in takes no channel context)"));
}

void Run::PrintStatus(int64_t frame) {
  const std::string at = "status " + Seconds(static_cast<double>(frame) / mRate);
  if (!mInstance->HasStatus()) {
    // exchange returns the old value and sets the flag, so the note appears once and not at each
    // status time.
    if (!std::exchange(mNoStatusNoted, true)) mConsole.Line(at + " (the plug-in offers no status interface)");
    return;
  }
  for (const std::string& line : StatusTextLines(mInstance->StatusLines(), NamesGiven())) {
    mConsole.Line(at + " " + line);
  }
}

// Names that fall due later are included from the start, so the splitting of the status text does
// not depend on which name is in force at the moment.
std::vector<std::string> Run::NamesGiven() const {
  std::vector<std::string> names;
  if (mOptions.trackName) names.push_back(*mOptions.trackName);
  if (mOptions.reaper) names.push_back(mOptions.reaperTrack.name);
  for (const TimedChange& c : mOptions.changes) {
    if (c.kind == TimedChange::kTrackName || c.kind == TimedChange::kReaperName) names.push_back(c.text);
  }
  for (const ParamSetting& t : mOptions.texts) names.push_back(t.value);
  return names;
}

void Run::PrintParams(const char* when) {
  if (!mOptions.printParams) return;
  for (const ParamInfo& p : mInstance->Parameters()) {
    // Read from the controller, so the values printed after the run include the automation that
    // HandleOnMain passed on.
    const double n = mInstance->Normalized(p.id);
    mConsole.Line(std::string("param ") + when + " " + std::to_string(p.index) + " " + Quoted(p.name) + " = " +
                  Quoted(mInstance->DisplayText(p.id, n).value_or("")) + " (normalized " + FormatNumber(n) + ")");
  }
}

void Run::HandleOnMain(const TimedEvent& event) {
  if (event.kind == TimedEvent::kStatus) {
    PrintStatus(event.frame);
  } else if (event.kind == TimedEvent::kMainThread) {
    ApplyChange(mOptions.changes[event.change]);
  } else {
    mInstance->SetNormalized(event.id, event.normalized);  // the controller follows the automation
  }
}

// Handles one block: gathers its parameter changes, hands due work to the main thread, fills the
// input, calls the plug-in and keeps the output. The two cursors belong to AudioThread and only
// move forward, so each event is handed over once.
void Run::ProcessBlock(int64_t start, int32_t frames, size_t& nextEvent, size_t& nextStatus) {
  const int64_t end = start + frames;
  mChanges.Clear();
  mOutputChanges.Clear();
  if (start == 0) {
    for (const auto& [id, value] : mInitial) mChanges.Add(id, 0, value);
  }
  mHandler->TryTake(mEdits);
  // Edits are given no position inside the block, so they take effect at its first frame.
  for (const auto& edit : mEdits) mChanges.Add(edit.id, 0, edit.normalized);

  // Changes falling due inside this block are made before it (parameters at
  // their exact offset); status lines once the audio has reached them.
  // Without pacing the audio waits for the main thread, so a run gives the
  // same result every time.
  std::vector<std::future<void>> waits;
  auto onMain = [&](const TimedEvent& e) {
    // The posted task shares ownership of the promise, because in a paced run this call can return
    // before the task has run. The event is copied into the task for the same reason.
    auto done = std::make_shared<std::promise<void>>();
    waits.push_back(done->get_future());
    mRunLoop->Post([this, e, done] {
      HandleOnMain(e);
      done->set_value();
    });
  };
  for (; nextEvent < mEvents.size() && mEvents[nextEvent].frame < end; ++nextEvent) {
    const TimedEvent& e = mEvents[nextEvent];
    if (e.kind == TimedEvent::kParam) {
      // A change at frame 1300 in the block that starts at 1024 gets the offset 276. The lower
      // bound keeps the offset from going negative.
      mChanges.Add(e.id, static_cast<int32_t>(std::max<int64_t>(0, e.frame - start)), e.normalized);
      // Not waited for, even without pacing: the processor gets its value from mChanges, and the
      // posted call only brings the controller into line.
      mRunLoop->Post([this, e] { HandleOnMain(e); });
    } else {
      onMain(e);
    }
  }
  // At this point the frames before `start` are done. With blocks of 512, a status due at 24000 is
  // handed over before the block at 24064, yet its line still names the time it was due.
  for (; nextStatus < mStatusEvents.size() && mStatusEvents[nextStatus].frame <= start; ++nextStatus) {
    onMain(mStatusEvents[nextStatus]);
  }
  // A paced run must not let a slow main thread hold up the audio. Dropping the futures is
  // harmless there, as a future that comes from a promise does not block when it is destroyed.
  if (!mOptions.realtime) {
    for (auto& w : waits) w.wait();
  }

  std::vector<float*> in(static_cast<size_t>(mChannels));
  std::vector<float*> out(static_cast<size_t>(mChannels));
  for (int c = 0; c < mChannels; ++c) {
    in[static_cast<size_t>(c)] = mIn[static_cast<size_t>(c)].data();
    // In place, both lists point at the same buffers and the plug-in writes over its own input.
    out[static_cast<size_t>(c)] = mOptions.inPlace ? in[static_cast<size_t>(c)] : mOut[static_cast<size_t>(c)].data();
  }
  mSource.Fill(start, frames, in.data(), mChannels);
  // Copied before Process, because in-place processing would leave the output in these buffers.
  // Samples are stored frame by frame, with the channels side by side.
  if (!mOptions.saveInput.empty()) {
    for (int32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < mChannels; ++c) mFed.samples.push_back(in[static_cast<size_t>(c)][i]);
    }
  }

  v3_process_context context{};
  // The flags tell the plug-in which optional fields below are filled. Tempo, bar position and the
  // like stay zero and unflagged.
  context.state = V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_CONT_TIME_VALID | V3_PROCESS_CTX_SYSTEM_TIME_VALID;
  context.sample_rate = mRate;
  context.project_time_in_samples = start;
  context.continuous_time_in_samples = start;
  context.system_time_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  AudioBlock block;
  block.inputs = in.data();
  block.inputChannels = mChannels;
  block.outputs = out.data();
  block.outputChannels = mChannels;
  block.frames = frames;
  block.mode = mOptions.offline ? V3_OFFLINE : V3_REALTIME;
  block.inputParams = &mChanges;
  block.outputParams = &mOutputChanges;
  block.context = &context;
  const v3_result result = mInstance->Process(block);
  // A failed block is neither counted nor added to the output, and the error text ends the loop in
  // AudioThread.
  if (result != V3_OK) {
    mAudioError = "process returned " + std::to_string(result) + " at frame " + std::to_string(start);
    return;
  }
  if (!mOptions.output.empty()) {
    for (int32_t i = 0; i < frames; ++i) {
      for (int c = 0; c < mChannels; ++c) mOutput.samples.push_back(out[static_cast<size_t>(c)][i]);
    }
  }
  ++mBlocks;
  mProcessed = end;
}

void Run::AudioThread() {
  pthread_setname_np(pthread_self(), "audio");
  // Two clocks are read together: the steady one paces the blocks, since it cannot jump, and the
  // system clock gives the start time that is printed at the end.
  const auto begin = std::chrono::steady_clock::now();
  mAudioStartWall =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  size_t nextEvent = 0;
  size_t nextStatus = 0;
  for (int64_t start = 0; start < mTotalFrames && mAudioError.empty();) {
    if (StopSignalled()) {
      mStoppedEarly = true;
      break;
    }
    // The last block may be shorter: 48000 frames in blocks of 512 are 93 full blocks and one of
    // 384.
    const auto frames = static_cast<int32_t>(std::min<int64_t>(mOptions.block, mTotalFrames - start));
    if (mOptions.realtime) {
      // Each block's time is counted from the start and not from the block before, so one late
      // wake-up does not delay the rest. At 48000 Hz the block at frame 48000 is due one second
      // after `begin`.
      SleepUntilOrStopped(begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(static_cast<double>(start) / mRate)));
      // `start` has not moved, so the check at the top of the loop sees the signal and records the
      // early stop.
      if (StopSignalled()) continue;
    }
    ProcessBlock(start, frames, nextEvent, nextStatus);
    start += frames;
  }
  // Status lines that fall due at the very end.
  std::vector<std::future<void>> waits;
  // A status due exactly at the end has no block starting at or after it. In a run of 48000 frames
  // the last block of 512 starts at 47616, so the line for 48000 is handed over here. After an
  // early stop, lines beyond the last processed frame are left out.
  for (; nextStatus < mStatusEvents.size() && mStatusEvents[nextStatus].frame <= mProcessed; ++nextStatus) {
    const TimedEvent e = mStatusEvents[nextStatus];
    auto done = std::make_shared<std::promise<void>>();
    waits.push_back(done->get_future());
    mRunLoop->Post([this, e, done] {
      HandleOnMain(e);
      done->set_value();
    });
  }
  // Waited for in paced runs too. The loop must still be running to carry out these tasks, so Stop
  // comes after them.
  for (auto& w : waits) w.wait();
  mRunLoop->Stop();
}

// The state is taken once processing has stopped but while the plug-in is still active. The first
// file that cannot be written ends the method, and the ones after it are not attempted.
bool Run::Finish() {
  std::string error;
  mInstance->SetProcessing(false);
  if (!mOptions.saveState.empty()) {
    const auto state = mInstance->GetState(error);
    if (!state) return Fail(error);
    if (!WriteFile(mOptions.saveState, *state)) return Fail("cannot write the state file " + mOptions.saveState);
    // The second file is written only when the controller has something to say, which matches
    // ApplyState treating it as optional.
    if (auto controllerState = mInstance->GetControllerState(); controllerState && !controllerState->empty()) {
      if (!WriteFile(mOptions.saveState + ".controller", *controllerState)) {
        return Fail("cannot write the state file " + mOptions.saveState + ".controller");
      }
    }
    mConsole.Line("saved state to " + mOptions.saveState + " (" + std::to_string(state->size()) + " bytes)");
  }
  mInstance->SetActive(false);
  if (!mOptions.output.empty()) {
    mOutput.sampleRate = static_cast<int>(std::lround(mRate));
    mOutput.channels = mChannels;
    const std::string written = WriteWavFile(mOptions.output, mOutput);
    // WriteWavFile gives back an empty text on success and the reason otherwise.
    if (!written.empty()) return Fail(written);
    mConsole.Line("wrote " + mOptions.output + " (" + std::to_string(mChannels) + " channels, " +
                  std::to_string(mOutput.Frames()) + " frames, 32-bit float)");
  }
  if (!mOptions.saveInput.empty()) {
    mFed.sampleRate = static_cast<int>(std::lround(mRate));
    mFed.channels = mChannels;
    const std::string written = WriteWavFile(mOptions.saveInput, mFed);
    if (!written.empty()) return Fail(written);
    mConsole.Line("wrote input " + mOptions.saveInput);
  }
  return true;
}

int Run::Execute() {
  if (!Prepare()) return mFailure;
  PrintPlan();
  if (mOptions.statusEvery && !mOptions.realtime) {
    // An unpaced run is over before the host's run loop has ticked much, so
    // the status lines would show transports that never started.
    mConsole.Error("note: the plug-in's idle work, and so every transport, runs only in a paced run (--realtime)");
  }
  // Presets run before the first parameter listing, so the values printed as "before" already
  // include a loaded preset.
  if (!RunPresetActions()) return 1;
  PrintParams("before");
  // Only the run loop turns during the lead-in: timers can fire, but the plug-in is not active and
  // no block is processed.
  if (mOptions.leadIn > 0.0) RunLoopFor(*mRunLoop, mOptions.leadIn);

  // Sized for a full block; a shorter last block uses only the front of each buffer.
  mIn.assign(static_cast<size_t>(mChannels), std::vector<float>(static_cast<size_t>(mOptions.block)));
  mOut.assign(static_cast<size_t>(mChannels), std::vector<float>(static_cast<size_t>(mOptions.block)));
  // Room for the whole run is set aside now, so the audio thread's push_back calls need not move
  // the samples or ask for memory midway.
  if (!mOptions.output.empty()) mOutput.samples.reserve(static_cast<size_t>(mTotalFrames * mChannels));
  if (!mOptions.saveInput.empty()) mFed.samples.reserve(static_cast<size_t>(mTotalFrames * mChannels));
  // VST3 wants the component active before processing is switched on; Finish undoes the two in the
  // opposite order.
  if (!mInstance->SetActive(true)) {
    mConsole.Error("the plug-in refuses to activate");
    return 1;
  }
  if (!mInstance->SetProcessing(true)) {
    mConsole.Error("the plug-in refuses to start processing");
    return 1;
  }
  if (mOptions.editor) {
    std::string error;
    mEditor = EditorFrame::Open(mInstance->Controller(), *mRunLoop, mConsole, error);
    if (!mEditor) {
      mConsole.Error(error);
      return 1;
    }
  }
  // From here until the join the main thread only serves the loop. Unpaced blocks wait for tasks
  // posted to it, so it must keep turning until AudioThread calls Stop.
  std::thread audio([this] { AudioThread(); });
  mRunLoop->Run();
  // The join also makes the audio thread's results, such as the error, the counts and the samples,
  // readable here without a lock.
  audio.join();
  if (!mAudioError.empty()) {
    mConsole.Error(mAudioError);
    return 1;
  }
  // The audio has ended but the plug-in is not yet stopped, so its timers go on working for this
  // long before the state is saved.
  if (mOptions.linger > 0.0) RunLoopFor(*mRunLoop, mOptions.linger);
  if (mStoppedEarly) mConsole.Line("stopped by a signal");
  if (mOptions.realtime) {
    char wall[64];
    std::snprintf(wall, sizeof wall, "%.6f", mAudioStartWall);
    mConsole.Line(std::string("audio started at wall clock ") + wall + " s");
  }
  mConsole.Line("processed " + std::to_string(mProcessed) + " frames (" +
                Seconds(static_cast<double>(mProcessed) / mRate) + " s) in " + std::to_string(mBlocks) + " blocks");
  PrintParams("after");
  if (!Finish()) return 1;
  mConsole.Line("idle timer ticks: " + std::to_string(mRunLoop->TimerCallbacks()));
  if (mReaper) {
    std::string asked;
    for (const std::string& name : mReaper->Requested()) asked += (asked.empty() ? "" : ", ") + name;
    mConsole.Line("reaper functions asked for: " + (asked.empty() ? std::string("none") : asked));
  }
  std::string asked;
  for (const std::string& name : mHost->Asked()) asked += (asked.empty() ? "" : ", ") + name;
  mConsole.Line("host context asked for: " + (asked.empty() ? std::string("nothing") : asked));
  return TearDown();
}

// The editor goes before the instance whose controller it shows, and the instance before the loop
// is emptied, so whatever ReleaseAll still finds was left behind by the plug-in. That turns an
// otherwise good run into exit status 1. Earlier exits do not come here and rely on the order of
// the members.
int Run::TearDown() {
  mEditor.reset();
  mInstance.reset();
  mModule->SetHostContext(nullptr);
  const size_t left = mRunLoop->ReleaseAll();
  if (left > 0) {
    mConsole.Error("the plug-in left " + std::to_string(left) + " run-loop registrations after it was torn down");
    return 1;
  }
  mConsole.Line("torn down");
  return 0;
}

// Goes no further than Prepare before it asks for the editor: the plug-in is not activated, no
// audio thread starts, and preset actions are not run. The list and the picture are independent,
// and either may be left out.
int Run::Snapshot() {
  if (!Prepare()) return mFailure;
  std::string error;
  if (mOptions.listControls) {
    std::string list;
    if (!ListEditorControls(mInstance->Controller(), list, error)) {
      mConsole.Error(error);
      return 1;
    }
    size_t start = 0;
    // A list that ends in a line break gives no empty last line, as `start` then equals the size.
    // Without that break, the last piece is printed and the loop left.
    while (start < list.size()) {
      const size_t end = list.find('\n', start);
      mConsole.Line(list.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // Here the output option names the picture, not a WAV file as in Execute.
  if (!mOptions.output.empty()) {
    if (!SnapshotEditor(mInstance->Controller(), mOptions.scale, mOptions.output, error)) {
      mConsole.Error(error);
      return 1;
    }
    mConsole.Line("wrote the editor to " + mOptions.output);
  }
  return TearDown();
}

}  // namespace

int RunRunCommand(const RunOptions& options, Console& console) {
  Run run(options, console);
  return run.Execute();
}

int RunSnapshotCommand(const RunOptions& options, Console& console) {
  Run run(options, console);
  return run.Snapshot();
}

}  // namespace osmivane::host
