/*
 * Checks the run's number options and returns the text of the first problem found, or an empty
 * string. The first check needs nothing but the parsed options. The second needs the rate and
 * frame count, so the run calls it once its source has settled both, before any audio is made.
 */
#include "tools/host/option_limits.h"

#include <cmath>
#include <cstdio>

namespace osmivane::host {
namespace {

std::string Seconds(double s) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.3f", s);
  return buffer;
}

const char* OptionOf(const TimedChange& change) {
  return change.kind == TimedChange::kParam ? "--set-at" : "--change-at";
}

std::string Number(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Both bounds are allowed; infinities and NaN are not.
bool FiniteIn(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

}  // namespace

std::string CommandLineLimitsProblem(const RunOptions& run) {
  const std::string range = " (0 .. " + Number(kMaxRunSeconds) + ")";
  for (const TimedChange& c : run.changes) {
    if (!FiniteIn(c.seconds, 0.0, kMaxRunSeconds)) {
      return std::string(OptionOf(c)) + " wants a time in seconds" + range + ", not " + Number(c.seconds);
    }
  }
  if (run.statusEvery && !FiniteIn(*run.statusEvery, 1e-6, kMaxRunSeconds)) {
    return "--status-every wants an interval in seconds" + range + ", not " + Number(*run.statusEvery);
  }
  if (run.source == RunOptions::kTone && !FiniteIn(run.toneHz, 1e-3, kMaxToneHz)) {
    return "--tone wants a frequency in Hz above 0 and up to " + Number(kMaxToneHz) + ", not " + Number(run.toneHz);
  }
  return {};
}

std::string RunLimitsProblem(const RunOptions& run, double rate, int64_t totalFrames) {
  const double length = static_cast<double>(totalFrames) / rate;
  for (const TimedChange& c : run.changes) {
    // Rounded as the scheduler rounds, so a change that passes has a block to fall in. At 48000 Hz
    // a run of 48000 frames refuses 1.0 s, which is frame 48000.
    if (std::llround(c.seconds * rate) >= totalFrames) {
      return std::string(OptionOf(c)) + " at " + Seconds(c.seconds) + " s is not before the end of the run (" +
             Seconds(length) + " s)";
    }
  }
  // At 48000 Hz, 0.01 s is 480 frames and is refused with blocks of 512.
  if (run.statusEvery && *run.statusEvery * rate < run.block) {
    return "--status-every " + Seconds(*run.statusEvery) + " s is shorter than a block (" +
           std::to_string(run.block) + " frames, " + Seconds(run.block / rate) + " s)";
  }
  if (run.source == RunOptions::kTone && run.toneHz > rate / 2) {
    return "--tone " + Number(run.toneHz) + " Hz is above half the sample rate (" +
           std::to_string(int64_t(rate)) + " Hz)";
  }
  return {};
}

}  // namespace osmivane::host
