#pragma once
// Figures reported as a ratio to a plain-copy reference measured in the same
// run: a benchmark family names its reference family, and every run of it whose
// arguments match a run of the reference (e.g. "/8/64") is also printed as
// time per frame / reference time per frame, after all runs.

#include <string>

namespace osmivane::bench {

// Registers the pair; call before the benchmarks run (a static initialiser).
// Both families must report a "time_per_frame" counter.
bool CompareWithReference(const std::string& family, const std::string& referenceFamily);

}  // namespace osmivane::bench
