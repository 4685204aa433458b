#pragma once
// The limits of the run's number options, kept apart from their parsing:
// every time, rate and period must mean something for the run. Checked twice:
// on the command line alone (a usage error), and once the run's rate, block
// and length are known (a time past the end, a period shorter than a block,
// a tone above half the rate).

#include <cstdint>
#include <string>

#include "tools/host/host_options.h"

namespace osmivane::host {

// The longest run and the latest time an option may name: 24 hours.
inline constexpr double kMaxRunSeconds = 24 * 3600.0;
// The highest tone frequency the command line takes (under half the highest rate).
inline constexpr double kMaxToneHz = 768000.0;

// Empty when every number of the command line is within its type's limits.
std::string CommandLineLimitsProblem(const RunOptions& run);

// Empty when every time and period fits a run of `totalFrames` at `rate` in blocks of `block`.
std::string RunLimitsProblem(const RunOptions& run, double rate, int64_t totalFrames);

}  // namespace osmivane::host
