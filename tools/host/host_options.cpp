/*
 * Turns the words of the command line into a Command, or into a sentence saying what is wrong with
 * them. ParseCommandLine reads the verb, then walks the rest through one Args cursor, handling
 * info's options itself and passing those of run and snapshot to RunOption, which fills a
 * RunOptions. The first mistake ends the parse. Rules that involve more than one option, or an
 * option and the verb, are checked after the loop, so the order in which options were typed does
 * not affect them.
 */
#include "tools/host/host_options.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "plugin/state_texts.h"
#include "tools/vst3host/text.h"
#include "tools/host/option_limits.h"
#include "tools/host/sample_rate.h"

namespace osmivane::host {

// The raw string's "usage" delimiter lets the text hold quotes and brackets unescaped. Nothing in
// it is generated: option names, defaults and ranges are typed by hand, so a change to an option
// in RunOption or ParseCommandLine needs the matching change here.
const char* UsageText() {
  return R"usage(usage:
  osmivane-host info BUNDLE [--class NAME|CLASSID] [--rate HZ]
  osmivane-host run BUNDLE [options]
  osmivane-host snapshot BUNDLE [--output FILE.png] [--scale S] [--list-controls] [options]
  osmivane-host --help

BUNDLE is a .vst3 bundle folder (its Contents/x86_64-linux/<name>.so is
loaded) or the path of the module itself.

info prints the factory, every class and each audio class's parameter table
(tab-separated: index, id, name, unit, steps, default normalized, and the
display texts at the default and at normalized 0, 0.25, 0.5, 0.75 and 1),
after setting up processing at --rate (default 48000).

run options:
  --class NAME|CLASSID     the audio class to run (default: the first one)
  --rate HZ                sample rate (default: the input file's, else 48000)
  --channels N             channels in and out: 1, 2, 4, 6 or 8 (default: the
                           input file's, else 2)
  --block FRAMES           frames per process call (default 512)
  --set NAME=VALUE         set a parameter before the first block; NAME is the
                           title, the index or id:N; VALUE is a display text
                           ("Receive", "on", "-inf"), a plain value ("200"),
                           or norm:X for a normalized value; repeatable
  --set-at S:NAME=VALUE    the same, sample-accurately when the audio reaches
                           S seconds
  --load-state FILE        restore a state saved by --save-state (setState)
  --text KEY=VALUE         change one of Osmivane's text settings through its
                           state (getState, changed, setState), after
                           --load-state and before --set; KEY is
                           send-srt-host, send-srt-streamid,
                           send-srt-passphrase, recv-ndi-source, recv-srt-host,
                           recv-srt-streamid or recv-srt-passphrase; VALUE may
                           be empty; repeatable
  --save-state FILE        save the state after the last block (getState)
  --input WAV              play a WAV file (16/24/32-bit integer, 32-bit float)
  --tone HZ                play a sine tone on every channel
  --tone-level DB          its level in dBFS (default -6)
  --silence                play silence (the default)
  --seconds S              length (default: the input file's, else 1)
  --realtime               pace blocks at the sample rate (needed for
                           streaming); otherwise run as fast as possible.
                           The run ends with "audio started at wall clock
                           T s", the system clock at frame 0
  --offline                process mode offline (kOffline) instead of realtime
  --in-place               give the plug-in the same buffers for in and out
  --output WAV             write the output as 32-bit float
  --save-input WAV         write what was fed to the plug-in as 32-bit float
  --track-name TEXT        channel context: the track's name
  --track-index N          channel context: the track's index
  --track-colour RRGGBB    channel context: the track's colour (alpha FF), or
                           AARRGGBB with its alpha
  --change-at S:KEY=VALUE  change the channel context or REAPER track when the
                           audio reaches S seconds; KEY is name, index, colour
                           (RRGGBB, AARRGGBB or none), reaper-name,
                           reaper-number or reaper-colour (RRGGBB or none)
  --reaper                 offer REAPER's host interface (for tests), with a
                           track from getReaperParent(1)
  --reaper-track-name TEXT      its track's name (default empty)
  --reaper-track-number N       its track's number (default 1)
  --reaper-track-colour RRGGBB  its track's own colour (default none)
  --reaper-no-track             getReaperParent(1) gives no track
  --reaper-without FUNCTION     getReaperApi does not give FUNCTION
  --status-every S         print the plug-in's status lines every S seconds of
                           audio ("status T LINE")
  --lead-in S              run the host's run loop S seconds before the audio
  --linger S               run the host's run loop S seconds after the audio
  --print-edits            print the plug-in's begin/perform/end edit calls
  --print-params           print every parameter's value before the audio
                           starts and after it ends ("param before|after
                           INDEX "NAME" = "TEXT" (normalized X)")
  --editor                 open the plug-in's editor in an X11 window of the
                           host's own (needs DISPLAY); prints "editor window
                           0xID W H", then "view size W H" on every resize
  --capture-at S:FILE.png  with --editor: write the editor window's pixels
                           at S seconds into FILE.png ("captured W H FILE")

snapshot renders the plug-in's editor offscreen (no X server needed) into
the PNG file given by --output, at --scale S of its 880 x 562 size (kept
within 0.75 .. 2; default: the size it would open at), after the run options
that shape the plug-in (--set, --text, --load-state, the channel context)
were applied; no audio is processed. --list-controls prints the editor's
controls instead of (or, with --output, besides) the picture, one line each
in attach order: "CLASS (L,T,R,B) tag T param P" in base units, "-" for
none.

preset options, carried out by the plug-in's own preset operations in the
order given, after --set and before the audio starts; presets live in
$XDG_DATA_HOME (else ~/.local/share)/Osmivane/Presets:
  --preset-list            print the presets' names ("preset "NAME"")
  --preset-save NAME       save the state as NAME at once, replacing a preset
                           of that name
  --preset-save-as NAME    save as the preset bar does: a new name or the
                           current preset's saves at once; the name of another
                           existing preset is asked about on the next idle
                           tick, which the host waits for
  --preset-load NAME       load the preset NAME
  --preset-delete NAME     delete the preset NAME
  --answer yes|no          the answer to the plug-in's questions (default no)
The plug-in's message boxes are printed as "message box "TITLE": TEXT", a
question with " -> yes" or " -> no" after it.

SIGINT or SIGTERM stops the audio early; the output, the state and the
teardown then happen as after a full run. Without --realtime, the audio
waits at each --set-at, --change-at and --status-every point until the main
thread has handled it, so runs are repeatable; the plug-in's idle work
(every transport with it) runs only in a paced run.

Exit status: 0 on success; 2 for a mistake on the command line (an unknown
option, a value out of range, a parameter, value, class or channel count the
plug-in does not have, a time past the end of the run, a --rate or
--channels that does not fit the input file); 1 when the run fails (a
bundle, module or file that cannot be used, a plug-in that refuses).
)usage";
}

namespace {

// A forward-only cursor over the words. ParseCommandLine and RunOption share one instance, so a
// word taken as a value by either is not read again as an option.
class Args {
 public:
  // Keeps a reference, not a copy: the vector must outlive the Args and stay unchanged while it is
  // in use.
  explicit Args(const std::vector<std::string>& args) : mArgs(args) {}
  bool Done() const { return mPos >= mArgs.size(); }
  // Has no bounds check, so Done() must have been false just before the call.
  const std::string& Next() { return mArgs[mPos++]; }
  // The value of an option; none (with the error set) when it is missing.
  std::optional<std::string> Value(const std::string& option, std::string& error) {
    // Only the end of the list counts as a missing value. The next word is taken whatever it looks
    // like, which lets "--tone-level -6" work, but also makes "--class --rate" ask for a class
    // named "--rate".
    if (Done()) {
      error = option + " needs a value";
      return std::nullopt;
    }
    return Next();
  }

 private:
  const std::vector<std::string>& mArgs;
  size_t mPos = 0;
};

// Splits at the first sep only; later ones stay in right, and either side may come out empty.
// Without a sep both outputs keep what they held. Neither output may be the same string as text,
// because left is written before text is read a second time.
bool SplitAt(const std::string& text, char sep, std::string& left, std::string& right) {
  const size_t at = text.find(sep);
  if (at == std::string::npos) return false;
  left = text.substr(0, at);
  right = text.substr(at + 1);
  return true;
}

// "Gain=" is accepted with an empty value, "=3" is refused for its empty name. A value may contain
// further equals signs, a name cannot.
std::optional<ParamSetting> ParseSetting(const std::string& text) {
  ParamSetting s;
  if (!SplitAt(text, '=', s.name, s.value) || s.name.empty()) return std::nullopt;
  return s;
}

// Used for times and lengths, where zero is a valid answer; options that need more than zero call
// ParseNumber and test for themselves.
std::optional<double> NonNegative(const std::string& text) {
  auto v = ParseNumber(text);
  if (!v || *v < 0.0) return std::nullopt;
  return v;
}

// Narrows ParseColour to plain RRGGBB. The length test turns away the eight-digit form with alpha,
// not counting a leading "#", so "FF8000" has six digits and passes while "80FF8000" has eight and
// does not. The mask then keeps the low 24 bits, dropping any alpha ParseColour put above them.
std::optional<uint32_t> ParseRgb(const std::string& text) {
  auto c = ParseColour(text);
  const std::string hex = !text.empty() && text.front() == '#' ? text.substr(1) : text;
  if (!c || hex.size() != 6) return std::nullopt;
  return *c & 0xFFFFFF;
}

// "S:KEY=VALUE" of --change-at.
std::optional<TimedChange> ParseChange(const std::string& text, std::string& error) {
  std::string when, rest, key, value;
  TimedChange c;
  // Only the first colon separates the time: "2.5:name=A:B" gives 2.5 seconds, key "name" and
  // value "A:B". A missing colon and a bad number both leave seconds empty and so share one
  // message.
  const auto seconds = SplitAt(text, ':', when, rest) ? NonNegative(when) : std::nullopt;
  if (!seconds || !SplitAt(rest, '=', key, value)) {
    error = "--change-at wants SECONDS:KEY=VALUE, not \"" + text + "\"";
    return std::nullopt;
  }
  c.seconds = *seconds;
  // Any text is accepted for a name, the empty one included.
  if (key == "name" || key == "reaper-name") {
    c.kind = key == "name" ? TimedChange::kTrackName : TimedChange::kReaperName;
    c.text = value;
    return c;
  }
  if (key == "index" || key == "reaper-number") {
    auto n = ParseInteger(value);
    if (!n) {
      error = "--change-at " + key + " wants a whole number, not \"" + value + "\"";
      return std::nullopt;
    }
    c.kind = key == "index" ? TimedChange::kTrackIndex : TimedChange::kReaperNumber;
    c.number = *n;
    return c;
  }
  if (key == "colour" || key == "color" || key == "reaper-colour" || key == "reaper-color") {
    // The prefix decides both the kind and the accepted format: a REAPER colour goes through
    // ParseRgb and may carry no alpha, a channel context colour may. Both spellings of colour end
    // up the same.
    const bool reaper = key.rfind("reaper-", 0) == 0;
    c.kind = reaper ? TimedChange::kReaperColour : TimedChange::kTrackColour;
    // "none" is passed on as an unset colour. That is why a colour that fails to parse has to
    // return an error here: it would otherwise look the same as "none".
    if (value != "none") {
      c.colour = reaper ? ParseRgb(value) : ParseColour(value);
      if (!c.colour) {
        error = "--change-at " + key + " wants " + (reaper ? "RRGGBB" : "RRGGBB or AARRGGBB") + " or none, not \"" +
                value + "\"";
        return std::nullopt;
      }
    }
    return c;
  }
  error = "--change-at knows no key \"" + key + "\" (name, index, colour, reaper-name, reaper-number, reaper-colour)";
  return std::nullopt;
}

// One run option (and its value); false with the error set when it is wrong.
bool RunOption(const std::string& opt, Args& args, RunOptions& run, std::string& error) {
  // The value is fetched only when a branch asks for it, so the flags do not swallow the word
  // after them.
  auto value = [&]() { return args.Value(opt, error); };
  // Returns false in every case, so a branch can report and leave with a single "return bad(...)".
  auto bad = [&](const std::string& v, const std::string& what) {
    error = opt + " wants " + what + ", not \"" + v + "\"";
    return false;
  };
  // The assignment yields the value assigned, so this sets the flag and reports success in one
  // statement. It works only for flags that are set to true.
  if (opt == "--realtime") return run.realtime = true;
  if (opt == "--offline") return run.offline = true;
  if (opt == "--in-place") return run.inPlace = true;
  // --silence, --tone and --input all write run.source, so the last one given decides. An earlier
  // --input leaves its path in run.input, so source is the field that tells what to play.
  if (opt == "--silence") {
    run.source = RunOptions::kSilence;
    return true;
  }
  if (opt == "--reaper") return run.reaper = true;
  // This and the --reaper-* options below switch the REAPER interface on themselves, so --reaper
  // need not be given as well.
  if (opt == "--reaper-no-track") {
    run.reaper = true;
    run.reaperTrack.exists = false;
    return true;
  }
  if (opt == "--print-edits") return run.printEdits = true;
  if (opt == "--print-params") return run.printParams = true;
  if (opt == "--preset-list") {
    // All preset actions go into one list, which keeps the order they were typed in, repeats
    // included.
    run.presets.push_back({PresetAction::kList, {}});
    return true;
  }
  // These four differ only in their kind, so a table, built once on the first call, replaces four
  // equal branches.
  static const std::map<std::string, PresetAction::Kind> kPresetActions = {
      {"--preset-save", PresetAction::kSave},
      {"--preset-save-as", PresetAction::kSaveAs},
      {"--preset-load", PresetAction::kLoad},
      {"--preset-delete", PresetAction::kDelete}};
  if (const auto action = kPresetActions.find(opt); action != kPresetActions.end()) {
    const auto name = value();
    if (!name) return false;
    run.presets.push_back({action->second, *name});
    return true;
  }
  if (opt == "--answer") {
    const auto answer = value();
    if (!answer) return false;
    if (*answer != "yes" && *answer != "no") return bad(*answer, "yes or no");
    run.answerYes = *answer == "yes";
    return true;
  }
  if (opt == "--editor") return run.editor = true;
  if (opt == "--list-controls") return run.listControls = true;

  // Names are checked before a value is fetched, so a mistyped option at the end of the line is
  // called unknown and not said to need a value. A new option with a value needs both an entry
  // here and a branch below; without the entry its branch is not reached.
  static const std::set<std::string> kValued = {
      "--class", "--rate", "--channels", "--block", "--set", "--set-at", "--text", "--load-state", "--save-state",
      "--input", "--tone", "--tone-level", "--seconds", "--output", "--save-input", "--track-name",
      "--track-index", "--track-colour", "--track-color", "--change-at", "--reaper-track-name",
      "--reaper-track-number", "--reaper-track-colour", "--reaper-track-color", "--reaper-without",
      "--status-every", "--lead-in", "--linger", "--scale", "--capture-at"};
  if (kValued.count(opt) == 0) {
    error = "unknown option " + opt;
    return false;
  }
  const auto v = value();
  if (!v) return false;
  if (opt == "--class") {
    run.className = *v;
  } else if (opt == "--rate") {
    auto r = ParseNumber(*v);
    // UsableSampleRate decides and SampleRateRule words the limit, for run, snapshot and info
    // alike, so the rule is not repeated in this file.
    if (!r || !UsableSampleRate(*r)) return bad(*v, "a sample rate, " + SampleRateRule());
    run.rate = *r;
  } else if (opt == "--channels") {
    auto n = ParseInteger(*v);
    // A coarse range only: 3 passes here although the usage lists 1, 2, 4, 6 or 8. The bounds also
    // keep the cast to int exact.
    if (!n || *n < 1 || *n > 64) return bad(*v, "a channel count");
    run.channels = static_cast<int>(*n);
  } else if (opt == "--block") {
    auto n = ParseInteger(*v);
    // Both ends are allowed, and the range is tested on the wide integer before it is narrowed to
    // int.
    if (!n || *n < 1 || *n > 65536) return bad(*v, "a block size in frames (1 .. 65536)");
    run.block = static_cast<int>(*n);
  } else if (opt == "--set") {
    auto s = ParseSetting(*v);
    if (!s) return bad(*v, "NAME=VALUE");
    run.sets.push_back(*s);
  } else if (opt == "--set-at") {
    std::string when, rest;
    // The first colon ends the time, so an id:N name survives: "1.5:id:3=0.2" becomes 1.5 seconds,
    // name "id:3", value "0.2".
    auto seconds = SplitAt(*v, ':', when, rest) ? NonNegative(when) : std::nullopt;
    auto s = seconds ? ParseSetting(rest) : std::nullopt;
    // s can hold a setting only if seconds holds a time, so this one test also covers the use of
    // *seconds below.
    if (!s) return bad(*v, "SECONDS:NAME=VALUE");
    TimedChange c;
    c.seconds = *seconds;
    c.kind = TimedChange::kParam;
    c.param = *s;
    run.changes.push_back(c);
  } else if (opt == "--text") {
    const size_t eq = v->find('=');
    const std::string key = v->substr(0, eq);
    // The missing equals sign must be refused before the push_back below: eq + 1 would wrap to 0
    // and store the whole word as the value. "recv-ndi-source=" passes with an empty value. Keys
    // are checked against kStateTextKeys, but the message spells them out by hand, so a new key
    // must be added to both.
    if (eq == std::string::npos ||
        std::find(kStateTextKeys.begin(), kStateTextKeys.end(), std::string_view(key)) == kStateTextKeys.end()) {
      return bad(*v, "KEY=VALUE with a KEY of send-srt-host, send-srt-streamid, send-srt-passphrase, "
                     "recv-ndi-source, recv-srt-host, recv-srt-streamid or recv-srt-passphrase");
    }
    run.texts.push_back({key, v->substr(eq + 1)});
  } else if (opt == "--load-state") {
    run.loadState = *v;
  } else if (opt == "--save-state") {
    run.saveState = *v;
  } else if (opt == "--input") {
    run.source = RunOptions::kInput;
    run.input = *v;
  } else if (opt == "--tone") {
    auto hz = ParseNumber(*v);
    // run.source changes only after this test, so a refused frequency leaves the earlier choice in
    // place.
    if (!hz || *hz <= 0.0) return bad(*v, "a frequency in Hz");
    run.source = RunOptions::kTone;
    run.toneHz = *hz;
  } else if (opt == "--tone-level") {
    auto db = ParseNumber(*v);
    // 0 is allowed, anything above is not. The level alone does not choose the tone; --tone does
    // that.
    if (!db || *db > 0.0) return bad(*v, "a level in dBFS (0 or below)");
    run.toneDb = *db;
  } else if (opt == "--seconds") {
    auto s = NonNegative(*v);
    // Accepts 0 up to and including 86400 seconds, one day.
    if (!s || *s > 24 * 3600.0) return bad(*v, "a length in seconds");
    run.seconds = *s;
  } else if (opt == "--output") {
    run.output = *v;
  } else if (opt == "--save-input") {
    run.saveInput = *v;
  } else if (opt == "--track-name") {
    run.trackName = *v;
  } else if (opt == "--track-index") {
    auto n = ParseInteger(*v);
    if (!n) return bad(*v, "a whole number");
    run.trackIndex = *n;
  } else if (opt == "--track-colour" || opt == "--track-color") {
    auto c = ParseColour(*v);
    if (!c) return bad(*v, "RRGGBB or AARRGGBB");
    run.trackColour = *c;
  } else if (opt == "--capture-at") {
    std::string when, file;
    // The file is all that follows the first colon, so its name may contain colons too.
    auto seconds = SplitAt(*v, ':', when, file) ? NonNegative(when) : std::nullopt;
    if (!seconds || file.empty()) return bad(*v, "SECONDS:FILE.png");
    TimedChange c;
    c.seconds = *seconds;
    c.kind = TimedChange::kCapture;
    c.text = file;
    // Captures join the parameter and context changes in one list; ParseCommandLine searches it
    // later to see whether any capture was asked for.
    run.changes.push_back(c);
  } else if (opt == "--change-at") {
    // ParseChange writes its own message, which names the key at fault, so bad() is not used here.
    auto c = ParseChange(*v, error);
    if (!c) return false;
    run.changes.push_back(*c);
  } else if (opt == "--reaper-track-name") {
    run.reaper = true;
    run.reaperTrack.name = *v;
  } else if (opt == "--reaper-track-number") {
    auto n = ParseInteger(*v);
    // The number is kept as a double but limited to the 32-bit integer range, in which a double
    // holds every whole number exactly.
    if (!n || *n < INT32_MIN || *n > INT32_MAX) return bad(*v, "a whole number");
    run.reaper = true;
    run.reaperTrack.number = static_cast<double>(*n);
  } else if (opt == "--reaper-track-colour" || opt == "--reaper-track-color") {
    run.reaper = true;
    // "none" is stored as 0; a real colour is converted by NativeColour first, so nativeColour
    // does not hold the RRGGBB value as typed.
    if (*v == "none") {
      run.reaperTrack.nativeColour = 0;
    } else {
      auto c = ParseRgb(*v);
      if (!c) return bad(*v, "RRGGBB or none");
      run.reaperTrack.nativeColour = NativeColour(*c);
    }
  } else if (opt == "--reaper-without") {
    run.reaper = true;
    // Repeating the option withholds further functions. The name is taken as typed, without a
    // check that such a function exists.
    run.reaperWithheld.insert(*v);
  } else if (opt == "--status-every") {
    auto s = ParseNumber(*v);
    if (!s || *s <= 0.0) return bad(*v, "an interval in seconds");
    run.statusEvery = *s;
  } else if (opt == "--scale") {
    auto s = ParseNumber(*v);
    // Zero has to stay refused here: ParseCommandLine takes a scale above 0 as the sign that the
    // option was given.
    if (!s || *s <= 0.0 || *s > 8.0) return bad(*v, "a scale such as 1.5");
    run.scale = *s;
  } else if (opt == "--lead-in" || opt == "--linger") {
    // Both options share one check, 0 to 3600 seconds. The conditional below yields the field
    // itself, so the assignment goes straight into run.
    auto s = NonNegative(*v);
    if (!s || *s > 3600.0) return bad(*v, "a time in seconds");
    (opt == "--lead-in" ? run.leadIn : run.linger) = *s;
  } else {
    // Reached only by a name that is listed in kValued but has no branch above.
    error = "unknown option " + opt;
    return false;
  }
  return true;
}

}  // namespace

// The result holds either a command or a reason, and stops at the first problem found. After the
// verb, the bundle and the options may come in any order.
ParseResult ParseCommandLine(const std::vector<std::string>& argv) {
  Args args(argv);
  Command command;
  if (args.Done()) return {std::nullopt, "no command given"};
  const std::string verb = args.Next();
  // A Command left as constructed stands for help; its kind is set only at the end, for the other
  // verbs.
  if (verb == "--help" || verb == "-h" || verb == "help") return {command, {}};
  if (verb != "info" && verb != "run" && verb != "snapshot") {
    return {std::nullopt, "unknown command \"" + verb + "\""};
  }
  std::string bundle;
  std::string error;
  while (!args.Done()) {
    const std::string opt = args.Next();
    // Help wins over what was read so far, so a fresh Command is returned and not the partly
    // filled one. A mistake earlier on the line is still reported first, and "--class --help"
    // takes the word as a class name.
    if (opt == "--help" || opt == "-h") return {Command{}, {}};
    // Any word without two leading dashes is the bundle, even one with a single dash, which is why
    // -h is tested before this.
    if (opt.rfind("--", 0) != 0) {
      if (!bundle.empty()) return {std::nullopt, "unexpected argument \"" + opt + "\""};
      bundle = opt;
      continue;
    }
    // info accepts two options and keeps them in its own part of the command, so RunOption does
    // not see them.
    if (verb == "info") {
      if (opt != "--class" && opt != "--rate") return {std::nullopt, "unknown option " + opt + " for info"};
      const auto v = args.Value(opt, error);
      if (!v) return {std::nullopt, error};
      if (opt == "--class") {
        command.info.className = *v;
      } else if (auto r = ParseNumber(*v); r && UsableSampleRate(*r)) {
        command.info.rate = *r;
      } else {
        return {std::nullopt, "--rate wants a sample rate, " + SampleRateRule() + ", not \"" + *v + "\""};
      }
      continue;
    }
    if (!RunOption(opt, args, command.run, error)) return {std::nullopt, error};
  }
  if (verb != "info") {
    // Needs the finished RunOptions, hence after the loop. It comes before the bundle check, so a
    // broken limit is reported even when the bundle is missing too.
    if (std::string problem = CommandLineLimitsProblem(command.run); !problem.empty()) return {std::nullopt, problem};
  }
  if (bundle.empty()) return {std::nullopt, verb + " needs a BUNDLE"};
  if (verb == "info") {
    command.kind = Command::kInfo;
    command.info.bundle = bundle;
  } else {
    command.kind = verb == "snapshot" ? Command::kSnapshot : Command::kRun;
    command.run.bundle = bundle;
    if (command.run.realtime && command.run.offline) {
      return {std::nullopt, "--realtime and --offline exclude each other"};
    }
    // One of the two results is enough. An --output given with an empty name counts as not given.
    if (verb == "snapshot" && command.run.output.empty() && !command.run.listControls) {
      return {std::nullopt, "snapshot needs --output FILE.png or --list-controls"};
    }
    if (verb == "run" && command.run.listControls) return {std::nullopt, "--list-controls is for snapshot"};
    // A capture leaves no flag of its own, only an entry in the list of changes.
    const bool captures = std::any_of(command.run.changes.begin(), command.run.changes.end(),
                                      [](const TimedChange& c) { return c.kind == TimedChange::kCapture; });
    // For snapshot this refuses captures even when --editor was given, as no audio time passes
    // there.
    if (captures && (verb != "run" || !command.run.editor)) return {std::nullopt, "--capture-at needs run --editor"};
    // An explicit scale is refused for run, while snapshot without one leaves the size to the
    // editor.
    if (verb == "run" && command.run.scale > 0.0) return {std::nullopt, "--scale is for snapshot"};
  }
  return {command, {}};
}

}  // namespace osmivane::host
