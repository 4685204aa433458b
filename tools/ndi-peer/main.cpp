// osmivane-ndi-peer: a small NDI peer on the stand-in runtime, for tests that
// need another process (or, with OSMIVANE_NDI_MACHINE, another "computer").
// See the usage text below (--help). Every mistake and every failure is one
// line on standard error and a non-zero exit status.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/ndi/ndi_standin_control.h"
#include "platform/ndi/ndi_runtime_api.h"
#include "tools/printable_text.h"

// Turns one command line into an Options record, starts the NDI runtime and hands both to the one
// command named, whose result becomes the exit status. The commands poll the same deadline and
// stop flag, so a signal ends their loop the same way as running out of time, and their normal
// teardown still runs. Publishing sends planar float blocks on a schedule computed from a running
// sample count; receiving turns planar frames into interleaved samples behind a WAV header that is
// rewritten at the end. The runtime is shut down after the command has returned.
extern "C" const NdiApi* NDIlib_v6_3_load();

namespace {

namespace tools = osmivane::tools;
using Clock = std::chrono::steady_clock;
// The signal handler and the main loops share this flag. A volatile sig_atomic_t is a type the C
// and C++ standards let a handler write.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag; the loops notice it through TimeLeft, so closing files and destroying
// instances happens outside signal context.
void OnSignal(int) { gStop = 1; }

constexpr const char* kUsage = R"usage(usage:
  osmivane-ndi-peer list [--seconds S]
  osmivane-ndi-peer publish NAME [--tone HZ | --silence | --no-audio] [--seconds S]
                    [--stop-audio-after S] [--rate HZ] [--channels N] [--no-handshake]
                    [--drift-ppm P]
  osmivane-ndi-peer hold NAME... [--seconds S]
  osmivane-ndi-peer receive SOURCE OUT.wav [--seconds S]
  osmivane-ndi-peer --help

list waits S seconds (default 30), then prints every source's full name, one
a line, escaped (control characters as \n, \xNN).
publish sends a 0.5 sine tone of HZ (default 440) on every channel, silence
or no audio at all under NAME, in 10 ms frames of --rate HZ (a whole number
from 1000 to 768000, default 48000) and --channels N (1 .. 64, default 2);
--stop-audio-after S stops the audio after S seconds and keeps the name;
--no-handshake accepts receivers without ever answering them; --drift-ppm P
paces the frames by a clock of the peer's own that runs P parts per million
fast (negative: slow, -100000 .. 100000), as another computer's would.
hold publishes every NAME without audio.
receive writes what SOURCE sends in S seconds to OUT.wav (32-bit float) and
fails when nothing arrives.

Each publishing command prints "published <full name>" per source once it
exists, then "ready". Every command ends on SIGTERM or SIGINT, or after its
time (S from 0 to 86400). Exit status: 0 on success, 1 when the runtime,
a source or a file fails, 2 on a usage error.
)usage";

constexpr double kMaxSeconds = 86400;
constexpr int kMaxRate = 768000;  // the stand-in's limit
constexpr int kMaxChannels = 64;
// What a WAV file's 32-bit sizes can describe.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 64;

struct Options {
  std::string command;
  std::vector<std::string> words;
  double seconds = 30;
  // Negative means the option was not given, and the audio then runs for the whole time. Zero is a
  // valid value: the name is published and no audio is sent.
  double stopAudioAfter = -1;
  double toneHz = 440;
  bool silence = false;
  bool noAudio = false;
  bool noHandshake = false;
  int rate = 48000;
  int channels = 2;
  double driftPpm = 0;
};

// ---- the command line --------------------------------------------------------

std::optional<double> Number(const char* text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  // Rejects text without a number, trailing characters such as "5s", values out of double's range,
  // and "inf" or "nan", which strtod itself would accept.
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Accepts decimal whole numbers from low to high, both included. The range is tested while the
// value is still a long, so the narrowing to int cannot change it; "48000.0" fails because strtol
// stops at the point.
std::optional<int> WholeNumber(const char* text, int low, int high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < low || value > high) return std::nullopt;
  return int(value);
}

// Empty when the command line is usable; otherwise what is wrong with it.
std::string ParseOptions(int argc, char** argv, Options& options) {
  options.command = argv[1];
  const std::vector<std::string> commands = {"list", "publish", "hold", "receive"};
  if (std::find(commands.begin(), commands.end(), options.command) == commands.end())
    return "unknown command \"" + tools::PrintableText(options.command) + "\" (list, publish, hold or receive)";
  // toneHz has a default, so its value cannot show whether --tone was on the command line. The
  // exclusion test below needs to know.
  bool toneGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing i, whatever it looks like, so "--drift-ppm -50"
    // works, and "--tone --silence" fails because "--silence" is not a number. It yields null at
    // the end of the line, which wants reports as a missing value.
    const auto needsValue = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const auto wants = [&](const char* value, const std::string& what) {
      return value == nullptr ? arg + " needs a value"
                              : arg + " wants " + what + ", not \"" + tools::PrintableText(value) + "\"";
    };
    if (arg == "--seconds" || arg == "--stop-audio-after" || arg == "--tone") {
      const char* value = needsValue();
      // A missing or malformed value becomes NaN. The range tests are written as negated
      // comparisons because any comparison with NaN is false, so NaN ends up in the error branch
      // with the out-of-range values.
      const double number = value ? Number(value).value_or(NAN) : NAN;
      if (arg == "--tone") {
        if (!(number > 0 && number <= kMaxRate / 2)) return wants(value, "a frequency in Hz above 0");
        options.toneHz = number;
        toneGiven = true;
      } else {
        if (!(number >= 0 && number <= kMaxSeconds)) return wants(value, "a time in seconds (0 .. 86400)");
        (arg == "--seconds" ? options.seconds : options.stopAudioAfter) = number;
      }
    } else if (arg == "--rate") {
      const char* value = needsValue();
      const std::optional<int> rate = value ? WholeNumber(value, 1000, kMaxRate) : std::nullopt;
      if (!rate) return wants(value, "a sample rate, a whole number of Hz from 1000 to 768000");
      options.rate = *rate;
    } else if (arg == "--channels") {
      const char* value = needsValue();
      const std::optional<int> channels = value ? WholeNumber(value, 1, kMaxChannels) : std::nullopt;
      if (!channels) return wants(value, "a channel count (1 .. 64)");
      options.channels = *channels;
    } else if (arg == "--drift-ppm") {
      const char* value = needsValue();
      const double ppm = value ? Number(value).value_or(NAN) : NAN;
      if (!(std::fabs(ppm) <= 100000)) return wants(value, "a clock offset in ppm (-100000 .. 100000)");
      options.driftPpm = ppm;
    } else if (arg == "--silence") {
      options.silence = true;
    } else if (arg == "--no-audio") {
      options.noAudio = true;
    } else if (arg == "--no-handshake") {
      options.noHandshake = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Only a double dash at the start marks an option. A word such as "-x" is taken as a name or
      // path.
      return "unknown option " + tools::PrintableText(arg);
    } else {
      options.words.push_back(arg);
    }
  }
  const size_t words = options.words.size();
  if (options.command == "list" && words != 0) return "list takes no names";
  if (options.command == "publish" && words != 1) return "publish wants one NAME";
  if (options.command == "hold" && words == 0) return "hold wants at least one NAME";
  if (options.command == "receive" && words != 2) return "receive wants SOURCE and OUT.wav";
  // Counts kinds, not occurrences: repeating --silence is accepted, while --tone with --silence
  // makes 2 and is refused.
  if (int(toneGiven) + int(options.silence) + int(options.noAudio) > 1)
    return "--tone, --silence and --no-audio exclude each other";
  // Tested after the loop because --rate may follow --tone. The default 440 Hz passes even at the
  // lowest rate, 1000 Hz, where half is 500.
  if (options.toneHz > options.rate / 2.0) return "--tone is above half the sample rate";
  return {};
}

// ---- the runtime -------------------------------------------------------------

void Fail(const std::string& text) { std::fprintf(stderr, "osmivane-ndi-peer: %s\n", text.c_str()); }

// The steady clock keeps a change of the wall clock from stretching or cutting a run.
bool TimeLeft(Clock::time_point end) { return gStop == 0 && Clock::now() < end; }

Clock::time_point EndAfter(double seconds) {
  // Fractions below a millisecond are dropped: 0.0015 s becomes 1 ms. The longest time, 86400 s,
  // is 86400000 ms.
  return Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
}

const NdiApi* StartRuntime(const Options& options) {
  const NdiApi* api = NDIlib_v6_3_load();
  // Fetched before initialize so that the failure branch can ask for the registry's own
  // explanation.
  const auto* control = api != nullptr ? static_cast<const NdiStandinControl*>(api->runtimeExtension) : nullptr;
  if (api == nullptr || !api->initialize()) {
    char problem[1024] = "";
    if (control != nullptr && control->registryProblem != nullptr) control->registryProblem(problem, sizeof problem);
    Fail(std::string("the NDI runtime did not start") + (problem[0] != '\0' ? ": " + std::string(problem) : ""));
    return nullptr;
  }
  // Set before any command runs, so the fault is in place when the first sender is created.
  if (options.noHandshake && control != nullptr) control->setFaults("no-handshake");
  return api;
}

int List(const NdiApi& api, const Options& options) {
  NdiFindSettings settings{true, nullptr, nullptr};
  NdiFindInstance* finder = api.find_create_v2(&settings);
  if (finder == nullptr) {
    Fail("could not look for sources");
    return 1;
  }
  // Waits out the whole time even after sources appear, because later ones must be listed too.
  // Each wait is at most 100 ms, which bounds how long a stop signal goes unnoticed.
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end)) api.find_wait_for_sources(finder, 100);
  uint32_t count = 0;
  const NdiSourceDescriptor* sources = api.find_get_current_sources(finder, &count);
  // The names are copied so they can be sorted, and printed before the finder that supplied them
  // is destroyed.
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i)
    if (sources[i].name != nullptr) names.emplace_back(sources[i].name);
  std::sort(names.begin(), names.end());
  // A name is one line whatever it holds.
  for (const std::string& name : names) std::printf("%s\n", tools::PrintableText(name).c_str());
  api.find_destroy(finder);
  return 0;
}

// All or nothing: if one name fails, the senders already made are destroyed and the result is
// empty. ParseOptions guarantees at least one name, so callers can read an empty result as
// failure. On success the caller must destroy the senders.
std::vector<NdiSendInstance*> CreateSenders(const NdiApi& api, const std::vector<std::string>& names) {
  std::vector<NdiSendInstance*> senders;
  for (const std::string& name : names) {
    NdiSendSettings settings{name.c_str(), nullptr, false, false};
    NdiSendInstance* sender = api.send_create(&settings);
    if (sender == nullptr) {
      Fail("could not publish " + tools::QuotedText(name) + " (an unusable name, or taken on this computer)");
      for (NdiSendInstance* made : senders) api.send_destroy(made);
      return {};
    }
    const NdiSourceDescriptor* source = api.send_get_source_name(sender);
    const std::string full = source != nullptr && source->name != nullptr ? source->name : name;
    std::printf("published %s\n", tools::PrintableText(full).c_str());
    senders.push_back(sender);
  }
  std::printf("ready\n");
  // Standard output into a pipe is buffered in full, so without the flush a process waiting for
  // "ready" would not see it while this one runs.
  std::fflush(stdout);
  return senders;
}

int Hold(const NdiApi& api, const Options& options) {
  std::vector<NdiSendInstance*> senders = CreateSenders(api, options.words);
  if (senders.empty()) return 1;
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (NdiSendInstance* sender : senders) api.send_destroy(sender);
  return 0;
}

int Publish(const NdiApi& api, const Options& options) {
  std::vector<NdiSendInstance*> senders = CreateSenders(api, options.words);
  if (senders.empty()) return 1;
  // 10 ms of samples per channel: 480 at 48000 Hz, 441 at 44100 Hz. Where the division leaves a
  // remainder, as with 11025 Hz giving 110, the block is slightly shorter than 10 ms and the
  // schedule below follows the real count.
  const int frames = options.rate / 100;
  std::vector<float> block(size_t(frames) * size_t(options.channels));
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = EndAfter(options.seconds);
  const Clock::time_point audioEnd = options.stopAudioAfter >= 0 ? EndAfter(options.stopAudioAfter) : end;
  // Seconds of this peer's clock per second of the computer's.
  const double clockSpeed = 1 + options.driftPpm * 1e-6;
  // Samples per channel scheduled so far. It drives both the due time and the sine's phase.
  int64_t sent = 0;
  while (TimeLeft(end)) {
    // Computed from the total since the start, not by adding 10 ms per pass, so rounding and late
    // wake-ups do not accumulate. With --drift-ppm 100000 the speed is 1.1, and sample 48000 at
    // 48000 Hz falls due after about 0.909 s instead of 1 s.
    const std::chrono::duration<double> due(double(sent) / options.rate / clockSpeed);
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(due));
    if (options.noAudio || Clock::now() >= audioEnd) {
      // The count must advance without audio too; otherwise the due time would stay in the past
      // and the loop would spin without sleeping.
      sent += frames;
      continue;
    }
    // The phase comes from the absolute sample number, so the sine continues across blocks. At 440
    // Hz a 480-sample block holds 4.4 cycles, and restarting each block at zero would put a jump
    // at every boundary.
    for (int i = 0; i < frames; ++i) {
      float value = options.silence ? 0.0f
                                    : float(0.5 * std::sin(2 * M_PI * options.toneHz * double(sent + i) / options.rate));
      // Planar layout: a channel's samples lie together. With 480 samples per block, sample 3 of
      // channel 1 is at index 483.
      for (int c = 0; c < options.channels; ++c) block[size_t(c) * size_t(frames) + size_t(i)] = value;
    }
    // The stride is the distance between channels in bytes, four per float: 1920 for 480 samples.
    NdiAudioFrameV3 frame{options.rate, options.channels, frames, kNdiTimecodeSynthesize, kNdiFourccFltp,
                          reinterpret_cast<uint8_t*>(block.data()), frames * 4, nullptr, 0};
    api.send_send_audio_v3(senders[0], &frame);
    sent += frames;
  }
  api.send_destroy(senders[0]);
  return 0;
}

// ---- receive -----------------------------------------------------------------

void PutLe(std::FILE* file, uint32_t value, int bytes) {
  // Writes the lowest byte first, as RIFF requires, whatever the machine's byte order: 48000 in
  // four bytes becomes 80 BB 00 00.
  for (int i = 0; i < bytes; ++i) std::fputc(int((value >> (8 * i)) & 0xff), file);
}

// A 32-bit float WAV header for the samples written after it.
void WriteWavHeader(std::FILE* file, int rate, int channels, uint32_t dataBytes) {
  // Seeking to the start lets the same function write the placeholder and later the final header.
  // Both are 44 bytes, so the samples behind them are not touched.
  std::fseek(file, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, file);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data. kMaxWavData
  // keeps 64 bytes free below the 32-bit limit, so this sum cannot wrap.
  PutLe(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  PutLe(file, 16, 4);
  PutLe(file, 3, 2);  // IEEE float
  PutLe(file, uint32_t(channels), 2);
  PutLe(file, uint32_t(rate), 4);
  // Bytes per second, then bytes per sample across the channels: 384000 and 8 for 48000 Hz stereo.
  PutLe(file, uint32_t(rate * channels * 4), 4);
  PutLe(file, uint32_t(channels * 4), 2);
  PutLe(file, 32, 2);
  std::fwrite("data", 1, 4, file);
  PutLe(file, dataBytes, 4);
}

// The received audio, appended frame by frame to a WAV file.
class WavOutput {
 public:
  // Opening truncates an existing file. The header written here holds placeholder values and
  // reserves the space, so samples can be appended before their format and total size are known.
  explicit WavOutput(const std::string& path) : mFile(std::fopen(path.c_str(), "wb")) {
    if (mFile != nullptr) WriteWavHeader(mFile, 48000, 2, 0);
  }
  ~WavOutput() {
    // Closes the file on paths that return before Close; after Close the pointer is null and
    // nothing happens here.
    if (mFile != nullptr) std::fclose(mFile);
  }
  bool Open() const { return mFile != nullptr; }
  uint64_t Bytes() const { return mBytes; }

  // False once the frame does not fit the file (a different format, or 4 GiB).
  bool Append(const NdiAudioFrameV3& frame) {
    // The first accepted frame fixes the rate and channel count, since a WAV file has one format;
    // zero channels means none has come yet. Later frames in another format are dropped and
    // receiving goes on.
    if (mChannels != 0 && (frame.channels != mChannels || frame.sampleRate != mRate)) return true;  // skipped
    const uint64_t adding = uint64_t(frame.samples) * uint64_t(frame.channels) * 4;
    if (mBytes + adding > kMaxWavData) return false;
    mRate = frame.sampleRate;
    mChannels = frame.channels;
    mInterleaved.resize(size_t(frame.samples) * size_t(mChannels));
    // Turns planar into interleaved and copies the bits unchanged. With two channels and a stride
    // of 1920 bytes, sample 3 of channel 1 is read at byte 1932 and stored at index 7.
    for (int i = 0; i < frame.samples; ++i)
      for (int c = 0; c < mChannels; ++c)
        std::memcpy(&mInterleaved[size_t(i) * size_t(mChannels) + size_t(c)],
                    frame.data + size_t(c) * size_t(frame.channelStrideBytes) + size_t(i) * 4, 4);
    mBytes += adding;
    // A short write also returns false and ends the receive loop. The stream's error flag stays
    // set, so Close then fails and the write error is reported rather than the size limit.
    return std::fwrite(mInterleaved.data(), 4, mInterleaved.size(), mFile) == mInterleaved.size();
  }

  // Completes the header; false when the file could not be written.
  bool Close() {
    // Needs an open file, so it may be called only once. If no frame was accepted, the header
    // falls back to 48000 Hz stereo with no data.
    WriteWavHeader(mFile, mRate > 0 ? mRate : 48000, mChannels > 0 ? mChannels : 2, uint32_t(mBytes));
    const bool ok = std::ferror(mFile) == 0;
    // fclose flushes what is still buffered and can fail on its own, so its result counts along
    // with the earlier error flag. The exchange clears the pointer, which keeps the destructor
    // from closing the file again.
    return std::fclose(std::exchange(mFile, nullptr)) == 0 && ok;
  }

 private:
  std::FILE* mFile;
  uint64_t mBytes = 0;
  int mRate = 0;
  int mChannels = 0;
  std::vector<float> mInterleaved;
};

int Receive(const NdiApi& api, const Options& options) {
  const std::string& source = options.words[0];
  const std::string& path = options.words[1];
  // Opened before the receiver is made, so an unwritable path fails at once instead of after the
  // whole receiving time.
  WavOutput output(path);
  if (!output.Open()) {
    Fail("cannot write " + tools::PrintableText(path) + ": " + std::strerror(errno));
    return 1;
  }
  NdiRecvSettingsV3 settings{{source.c_str(), nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly, false,
                             "osmivane-ndi-peer"};
  NdiRecvInstance* receiver = api.recv_create_v3(&settings);
  if (receiver == nullptr) {
    Fail("could not make a receiver for " + tools::QuotedText(source));
    return 1;
  }
  bool full = false;
  Clock::time_point end = EndAfter(options.seconds);
  while (TimeLeft(end) && !full) {
    NdiAudioFrameV3 frame{};
    // The 50 ms timeout lets the loop recheck the deadline and the stop flag when nothing arrives.
    // Only audio is asked for; any other result has no frame to give back.
    if (api.recv_capture_v3(receiver, nullptr, &frame, nullptr, 50) != kNdiFrameAudio) continue;
    const bool usable = frame.fourcc == kNdiFourccFltp && frame.data != nullptr && frame.samples > 0 &&
                        frame.channels > 0;
    if (usable) full = !output.Append(frame);
    // Every captured audio frame goes back to the runtime, including unusable ones. Append has
    // copied the samples by then.
    api.recv_free_audio_v3(receiver, &frame);
  }
  // Must be asked while the receiver exists. It only selects the message below: a source that sent
  // nothing, or one that was never reached.
  const bool connected = api.recv_get_no_connections(receiver) > 0;
  api.recv_destroy(receiver);
  if (!output.Close()) {
    Fail("cannot write " + tools::PrintableText(path));
    return 1;
  }
  std::printf("received %llu bytes\n", static_cast<unsigned long long>(output.Bytes()));
  if (full) Fail("stopped at the 4 GiB a WAV file holds");
  // The file would hold nothing but a header, so it is removed before the failure is reported.
  if (output.Bytes() == 0) {
    ::unlink(path.c_str());
    Fail(connected ? "no audio from " + tools::QuotedText(source)
                   : "no connection to the source " + tools::QuotedText(source) +
                         " (it never appeared, or refused this receiver)");
    return 1;
  }
  // Reaching the size limit counts as failure, although the file is complete and readable up to
  // that point.
  return full ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help wins over everything else, even next to invalid options, because this scan runs before
  // parsing. The bare word "help" counts only in first place, so a source may carry that name.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || (i == 1 && arg == "help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  // ParseOptions reads argv[1] without checking, so this test has to come first.
  if (argc < 2) {
    Fail("no command given (see osmivane-ndi-peer --help)");
    return 2;
  }
  Options options;
  if (const std::string problem = ParseOptions(argc, argv, options); !problem.empty()) {
    Fail(problem + " (see osmivane-ndi-peer --help)");
    return 2;
  }
  // Installed before the runtime starts, so a signal during startup is remembered and the
  // command's loop ends at its first check.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  const NdiApi* api = StartRuntime(options);
  if (api == nullptr) return 1;
  int result = options.command == "list"      ? List(*api, options)
               : options.command == "publish" ? Publish(*api, options)
               : options.command == "hold"    ? Hold(*api, options)
                                              : Receive(*api, options);
  // Reached after success and failure alike; by then the command has destroyed the finder, senders
  // or receiver it made.
  api->destroy();
  return result;
}
