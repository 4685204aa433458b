// osmivane-demo-report: makes the demo's test signal and compares what a
// receiver played with what was sent.
//
//   osmivane-demo-report signal OUT.wav [--input WAV [--min-seconds S]] [--tone HZ]
//                               [--level DB] [--seconds S] [--rate R] [--channels C]
//   osmivane-demo-report compare SENT.wav RECEIVED.wav --sent-start T
//                               --received-start T --expected-ms MS [--path aac|pcm|ndi]
//   osmivane-demo-report free-port    (prints a free UDP port on 127.0.0.1)
//
// compare prints the frequency, level and SNR of the tone sent and received,
// and the end-to-end delay read off the markers, beside the delay the path
// has by design (--expected-ms: the sum of its stages) and the excess;
// --path names what carried the audio
// (SRT with AAC, SRT with 302M, or NDI). Its last line, "result key=value ...",
// is for scripts. signal refuses an --input shorter than --min-seconds with
// one line (exit 1): the rounds would hear its end as silence.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tools/demo-report/demo_signal.h"
#include "tools/demo-report/tone_fit.h"
#include "tools/host/wav_reader.h"
#include "tools/host/wav_writer.h"

namespace osmivane::demo {
namespace {

// Returns 2 so that callers can write return Usage(...) for the message and the exit status in one
// step. Signal and Compare also use it for a WAV file that cannot be read or written, so those end
// with 2 as well.
int Usage(const std::string& why) {
  std::fprintf(stderr, "osmivane-demo-report: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: osmivane-demo-report signal OUT.wav [--input WAV [--min-seconds S]] [--tone HZ] [--level DB] "
               "[--seconds S] [--rate R] [--channels C]\n"
               "       osmivane-demo-report compare SENT.wav RECEIVED.wav --sent-start T --received-start T "
               "--expected-ms MS [--path aac|pcm|ndi]\n"
               "       osmivane-demo-report free-port\n");
  return 2;
}

// The whole text must be one finite number: "48k" leaves end at the k, an empty argument leaves
// end at text, and "inf" or "nan" parse but fail isfinite. All of them give nullopt.
std::optional<double> Number(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Takes frames from up to but not including to. The end is cut to the file's length, and a from
// beyond it gives an empty result, so callers may ask past the end.
std::vector<float> Channel0(const host::WavAudio& a, size_t from, size_t to) {
  std::vector<float> mono;
  to = std::min(to, a.Frames());
  for (size_t i = from; i < to; ++i) mono.push_back(a.samples[i * static_cast<size_t>(a.channels)]);
  return mono;
}

// With an even count this is the upper of the two middle values: {1, 2, 3, 4} gives v[2], which is
// 3. Empty input gives 0.0, so a caller that must tell "nothing measured" from zero has to check
// for that itself.
double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A UDP port on 127.0.0.1 that nobody holds at the moment of asking.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 1;
  sockaddr_in a{};
  // The port stays 0 from the braces above, which asks the system to choose a free one at bind;
  // getsockname then writes the chosen port back into a.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  ::close(fd);
  if (!ok) return 1;
  std::printf("%d\n", ntohs(a.sin_port));
  return 0;
}

// Builds the samples from a file or from Tone, then mutes the markers in either, so that both
// kinds of signal carry them at the same times. Options come in pairs after the output file, hence
// the step of two.
int Signal(int argc, char** argv) {
  if (argc < 3) return Usage("signal needs an output file");
  const std::string out = argv[2];
  std::string input;
  // All numeric options are held as doubles so that one call to Number serves them; rate and
  // channels are cut to integers once their range is checked.
  double hz = 997.0, level = -12.0, seconds = 10.0, rate = 48000.0, channels = 2.0, minSeconds = 0.0;
  for (int i = 3; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage(opt + " needs a value");
    // The one option whose value is a path, so it is taken before the number check.
    if (opt == "--input") {
      input = argv[i + 1];
      continue;
    }
    const std::optional<double> v = Number(argv[i + 1]);
    if (!v) return Usage(opt + " needs a number");
    if (opt == "--tone") hz = *v;
    else if (opt == "--level") level = *v;
    else if (opt == "--seconds") seconds = *v;
    else if (opt == "--rate") rate = *v;
    else if (opt == "--channels") channels = *v;
    else if (opt == "--min-seconds") minSeconds = *v;
    else return Usage("unknown option " + opt);
  }
  host::WavAudio audio;
  if (!input.empty()) {
    host::WavReadResult read = host::ReadWavFile(input);
    if (!read.audio) return Usage(input + ": " + read.error);
    audio = std::move(*read.audio);
    const double length = static_cast<double>(audio.Frames()) / audio.sampleRate;
    // Exit status 1 rather than 2 sets a recording that is too short apart from a mistake on the
    // command line. For example, 480000 frames at 48000 Hz are 10 s, which fails a minimum of 12.
    if (length < minSeconds) {
      std::fprintf(stderr, "osmivane-demo-report: %s is %.1f s long; the demo's rounds need at least %g s\n",
                   input.c_str(), length, minSeconds);
      return 1;
    }
  } else {
    // Applies to the generated tone only; with --input the rate, channels and length are the
    // file's own.
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 8 || seconds <= 0 || seconds > 600)
      return Usage("rate, channels or seconds out of range");
    audio.sampleRate = static_cast<int>(rate);
    audio.channels = static_cast<int>(channels);
    audio.samples = Tone(hz, level, seconds, audio.channels, audio.sampleRate);
  }
  MuteMarkers(audio.samples, audio.channels, audio.sampleRate);
  const std::string error = host::WriteWavFile(out, audio);
  if (!error.empty()) return Usage(error);
  return 0;
}

// The fits of 100 ms windows in the steady stretches between markers (and
// after the last): short enough that the drift control's slow changes of
// the playing rate stay out of the residue.
std::vector<ToneFit> SteadyFits(const host::WavAudio& a, const std::vector<double>& markers) {
  std::vector<ToneFit> fits;
  const double end = static_cast<double>(a.Frames()) / a.sampleRate;
  constexpr double kWindow = 0.1;
  for (size_t k = 0; k < markers.size(); ++k) {
    // Stays 0.1 s clear of the mute at both ends. With markers at 1.0 and 3.0 s the windows run
    // from 1.12 s to at most 2.9 s, which makes 17 of them. Sound before the first marker is not
    // used, and no markers means no fits.
    const double from = markers[k] + kMarkerSeconds + 0.1;
    const double to = (k + 1 < markers.size() ? markers[k + 1] : end) - 0.1;
    for (double t = from; t + kWindow <= to; t += kWindow) {
      // The window holds a tenth of a second of frames, the least that FitTone accepts; a shorter
      // one would come back as an empty fit and pull the medians off.
      const auto first = static_cast<size_t>(t * a.sampleRate);
      fits.push_back(FitTone(Channel0(a, first, first + static_cast<size_t>(kWindow * a.sampleRate)), a.sampleRate));
    }
  }
  return fits;
}

// Picks one field of every fit by member pointer and takes its median, so a few windows disturbed
// by a dropout do not move the figure as a mean would.
double MedianOf(const std::vector<ToneFit>& fits, double ToneFit::*field) {
  std::vector<double> v;
  for (const ToneFit& f : fits) v.push_back(f.*field);
  return Median(v);
}

// Checks the whole command line before opening a file, then measures two things separately: the
// delay from where the markers lie, and the tone from the steady stretches between them. The
// report is for people, the last line for scripts.
int Compare(int argc, char** argv) {
  if (argc < 4) return Usage("compare needs the sent and the received file");
  // Optional rather than zero, so that a start time or delay of 0 given by the user differs from
  // one left out.
  std::optional<double> sentStart, receivedStart, expectedMs;
  std::string path = "aac";
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage(opt + " needs a value");
    if (opt == "--path") {
      path = argv[++i];
      if (path != "aac" && path != "pcm" && path != "ndi") return Usage("--path is aac, pcm or ndi");
      continue;
    }
    const std::optional<double> v = Number(argv[++i]);
    if (!v) return Usage(opt + " needs a number");
    if (opt == "--sent-start") sentStart = v;
    else if (opt == "--received-start") receivedStart = v;
    else if (opt == "--expected-ms") expectedMs = v;
    else return Usage("unknown option " + opt);
  }
  if (!sentStart || !receivedStart || !expectedMs) return Usage("compare needs --sent-start, --received-start and --expected-ms");
  host::WavReadResult sent = host::ReadWavFile(argv[2]);
  host::WavReadResult received = host::ReadWavFile(argv[3]);
  if (!sent.audio) return Usage(std::string(argv[2]) + ": " + sent.error);
  if (!received.audio) return Usage(std::string(argv[3]) + ": " + received.error);
  const host::WavAudio& s = *sent.audio;
  const host::WavAudio& r = *received.audio;

  // What the receiver played of the stream: from its first sound on.
  const std::vector<float> played = Channel0(r, 0, r.Frames());
  const auto first = std::find_if(played.begin(), played.end(), [](float v) { return std::fabs(v) > 1e-4f; });
  // The threshold above is -80 dBFS. If nothing exceeds it, first equals the end and heard is 0.
  const double heard = static_cast<double>(played.end() - first) / r.sampleRate;

  const std::vector<double> sentMarkers = SentMarkers(static_cast<double>(s.Frames()) / s.sampleRate);
  // Searched in the whole file, not from the first sound, because --received-start refers to the
  // file's first frame.
  const std::vector<double> found = FindMarkers(played, r.sampleRate);
  std::vector<double> delays;
  for (double at : found) {
    // Puts both files on one clock. With the sent file started at 100.0, the received one at 100.5
    // and a marker found at 2.8 s, the marker was heard 3.3 s into the sent audio; the latest one
    // sent before that is at 3.0 s, so the delay is 300 ms.
    const double sinceSent = *receivedStart + at - *sentStart;
    // The loop keeps the last match, so it relies on sentMarkers being in rising order. A marker
    // heard before the first was sent leaves -1 and is not counted.
    double best = -1.0;
    for (double t : sentMarkers)
      if (t <= sinceSent) best = sinceSent - t;
    if (best >= 0.0) delays.push_back(best * 1000.0);
  }
  const std::vector<ToneFit> sentFits = SteadyFits(s, sentMarkers);
  const std::vector<ToneFit> receivedFits = SteadyFits(r, found);

  std::printf("  audio played: %.2f s, %zu markers found\n", heard, found.size());
  const double sentHz = MedianOf(sentFits, &ToneFit::hz), receivedHz = MedianOf(receivedFits, &ToneFit::hz);
  const double sentDb = MedianOf(sentFits, &ToneFit::rmsDbfs), receivedDb = MedianOf(receivedFits, &ToneFit::rmsDbfs);
  const double sentSnr = MedianOf(sentFits, &ToneFit::snrDb), snr = MedianOf(receivedFits, &ToneFit::snrDb);
  // The sent file decides whether tone figures mean anything: speech or music given with --input
  // does not fit a single sine this closely, and its frequency and SNR are then left out of the
  // report.
  const bool tone = sentSnr > 60.0;
  if (tone && !receivedFits.empty()) {
    // Sent 997.000 Hz and received 997.010 Hz, for example, print as +10.0 ppm.
    std::printf("  frequency: sent %.3f Hz, received %.3f Hz (%+.1f ppm; the drift control pulls the buffer to its target)\n", sentHz, receivedHz,
                (receivedHz / sentHz - 1.0) * 1e6);
  } else if (!tone) {
    std::printf("  frequency and SNR: not compared, the sent audio is no steady tone\n");
  }
  std::printf("  level (RMS): sent %.2f dBFS, received %.2f dBFS (%+.2f dB)\n", sentDb, receivedDb, receivedDb - sentDb);
  if (tone && !receivedFits.empty()) {
    const char* why = path == "aac" ? " (AAC is lossy)"
                      : path == "pcm" ? " (302M carries the 24-bit PCM unchanged, but received audio always goes"
                                        " through the adaptive resampler, so what plays is not bit-exact)"
                                      : " (NDI carries float PCM; the adaptive resampler runs as for SRT)";
    std::printf("  SNR of the received tone: %.1f dB%s\n", snr, why);
  }
  // Median gives 0.0 when there are no delays, which would read as a perfect path, so the outputs
  // below test delays.empty() first.
  const double delay = Median(delays);
  if (delays.empty()) {
    std::printf("  end-to-end delay: no marker came through\n");
  } else {
    std::printf("  end-to-end delay: %.0f ms (%zu markers, %.0f..%.0f ms), beside the %.1f ms the path's stages "
                "add up to: %+.1f ms more\n",
                delay, delays.size(), *std::min_element(delays.begin(), delays.end()),
                *std::max_element(delays.begin(), delays.end()), *expectedMs, delay - *expectedMs);
  }
  // Scripts see delay_ms=-1.0 when no marker was matched, with excess_ms=0.0 beside it.
  std::printf("result heard_s=%.2f markers=%zu delay_ms=%.1f hz=%.3f level_db=%.2f snr_db=%.1f expected_ms=%.1f "
              "excess_ms=%.1f\n",
              heard, delays.size(), delays.empty() ? -1.0 : delay, receivedHz, receivedDb - sentDb, snr, *expectedMs,
              delays.empty() ? 0.0 : delay - *expectedMs);
  // Success needs both a matched marker and a steady stretch to fit; how large the delay or the
  // excess is does not affect the status.
  return delays.empty() || receivedFits.empty() ? 1 : 0;
}

}  // namespace
}  // namespace osmivane::demo

// Each command that takes arguments gets the full argv, so its own begin at argv[2].
int main(int argc, char** argv) {
  using namespace osmivane::demo;
  if (argc < 2) return Usage("no command");
  const std::string command = argv[1];
  if (command == "signal") return Signal(argc, argv);
  if (command == "compare") return Compare(argc, argv);
  if (command == "free-port") return FreePort();
  return Usage("unknown command " + command);
}
