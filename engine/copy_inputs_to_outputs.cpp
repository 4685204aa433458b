/*
 * Passes the inputs through in two passes, shared channels first, because the surplus outputs then
 * copy the finished output 0.
 */
#include "engine/copy_inputs_to_outputs.h"

#include <algorithm>
#include <cstring>

namespace osmivane {

void CopyInputsToOutputs(const double* const* inputs, int nIn, double* const* outputs, int nOut, int n) {
  if (n <= 0 || nOut <= 0 || outputs == nullptr) return;
  const size_t bytes = sizeof(double) * static_cast<size_t>(n);
  const int copied = inputs == nullptr ? 0 : std::max(0, std::min(nIn, nOut));
  for (int c = 0; c < copied; ++c) {
    if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
  }
  // With 2 inputs and 4 outputs, outputs 2 and 3 both repeat output 0.
  for (int c = copied; c < nOut; ++c) {
    if (copied > 0) {
      if (outputs[c] != outputs[0]) std::memmove(outputs[c], outputs[0], bytes);
    } else {
      std::memset(outputs[c], 0, bytes);
    }
  }
}

}  // namespace osmivane
