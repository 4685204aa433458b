#include "engine/output_guard.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/cpu_versions.h"
#include "engine/fill_silence.h"

namespace osmivane {

OutputGuard OutputGuard::FromSetting(const char* value) {
  return OutputGuard{!(value != nullptr && std::strcmp(value, "off") == 0)};
}

OutputGuard OutputGuard::FromEnvironment() { return FromSetting(std::getenv("QUORVELLAN_OUTPUT_GUARD")); }

namespace {

// The samples are checked a vector at a time (the compiler's vector
// extension), the comparison's mask kept as it comes: all ones where the
// sample is good. Written as vectors because the compiler does not vectorise a
// loop that carries a flag from sample to sample. Two versions: two samples
// a vector for baseline x86-64 (SSE2), four for AVX2; the processor's is
// chosen when the program is loaded.
template <int kLanes>
struct GuardLanes {
  typedef double Samples __attribute__((vector_size(kLanes * sizeof(double))));
  typedef int64_t Mask __attribute__((vector_size(kLanes * sizeof(int64_t))));
};

constexpr int kMasks = 4;  // independent masks, so no step waits for the one before

bool IsGood(double sample) { return std::fabs(sample) <= OutputGuard::kLargestFloat; }

// True when every one of the n samples is at most the largest float in
// magnitude. NaN fails the comparison as an infinity does; the answer is
// the same as stopping at the first bad sample.
template <int kLanes>
[[gnu::always_inline]] inline bool AllGoodIn(const double* samples, int n) {
  using Samples = typename GuardLanes<kLanes>::Samples;
  using Mask = typename GuardLanes<kLanes>::Mask;
  Mask magnitude;  // clears the sign bit
  Samples limit;
  for (int l = 0; l < kLanes; ++l) {
    magnitude[l] = INT64_MAX;
    limit[l] = OutputGuard::kLargestFloat;
  }
  Mask good[kMasks];
  for (Mask& g : good) g = ~Mask{};
  constexpr int kStep = kLanes * kMasks;
  int i = 0;
  for (; i + kStep <= n; i += kStep) {
    for (int m = 0; m < kMasks; ++m) {
      Mask bits;
      std::memcpy(&bits, samples + i + kLanes * m, sizeof bits);
      bits &= magnitude;
      Samples absolute;
      std::memcpy(&absolute, &bits, sizeof absolute);
      good[m] &= absolute <= limit;
    }
  }
  const Mask all = (good[0] & good[1]) & (good[2] & good[3]);
  bool allGood = true;
  for (int l = 0; l < kLanes; ++l) allGood = allGood && all[l] != 0;
  for (; i < n; ++i) allGood = IsGood(samples[i]) && allGood;
  return allGood;
}

}  // namespace

// The two versions have external linkage: the compiler dispatches to
// them, and would otherwise warn that the baseline one is never called.
namespace guard_loops {

OSMIVANE_BASELINE_VERSION bool AllGood(const double* samples, int n) { return AllGoodIn<2>(samples, n); }
#if OSMIVANE_CPU_VERSIONS
OSMIVANE_AVX2_VERSION bool AllGood(const double* samples, int n) { return AllGoodIn<4>(samples, n); }
#endif

}  // namespace guard_loops

namespace {

using guard_loops::AllGood;

}  // namespace

bool OutputGuard::HoldsBadSample(const double* const* outputs, int nOut, int n) {
  if (outputs == nullptr) return false;
  for (int c = 0; c < nOut; ++c) {
    if (!AllGood(outputs[c], n)) return true;
  }
  return false;
}

void OutputGuard::Replace(double* const* outputs, int nOut, int n) { FillSilence(outputs, nOut, 0, n); }

bool OutputGuard::Apply(double* const* outputs, int nOut, int n) const {
  if (!enabled || !HoldsBadSample(outputs, nOut, n)) return false;
  Replace(outputs, nOut, n);
  return true;
}

}  // namespace osmivane
