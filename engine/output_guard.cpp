#include "engine/output_guard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/fill_silence.h"

namespace osmivane {

OutputGuard OutputGuard::FromSetting(const char* value) {
  return OutputGuard{!(value != nullptr && std::strcmp(value, "off") == 0)};
}

OutputGuard OutputGuard::FromEnvironment() { return FromSetting(std::getenv("QUORVELLAN_OUTPUT_GUARD")); }

bool OutputGuard::HoldsBadSample(const double* const* outputs, int nOut, int n) {
  if (outputs == nullptr) return false;
  for (int c = 0; c < nOut; ++c) {
    // Branch-free inside the channel so the loop vectorises; NaN fails the
    // comparison as an infinity does. The answer is the same as stopping at
    // the first bad sample. The flag is a double, as the samples are: a bool
    // flag keeps the compiler from vectorising the loop.
    double bad = 0.0;
    const double* samples = outputs[c];
    for (int i = 0; i < n; ++i) bad = std::fabs(samples[i]) <= kLargestFloat ? bad : 1.0;
    if (bad != 0.0) return true;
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
