/*
 * Writes 0.0 over one frame range in each output, leaving the frames around it untouched.
 */
#include "engine/fill_silence.h"

#include <algorithm>

namespace osmivane {

void FillSilence(double* const* outputs, int nOut, int start, int count) {
  if (count <= 0 || outputs == nullptr) return;
  for (int c = 0; c < nOut; ++c) std::fill(outputs[c] + start, outputs[c] + start + count, 0.0);
}

}  // namespace osmivane
