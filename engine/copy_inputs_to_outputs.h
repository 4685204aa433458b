#pragma once

namespace osmivane {

// Passes the track through: input i to output i for i < min(nIn, nOut),
// skipping buffers the host gave in place; every further output is a copy of
// output 0, or silence when nothing was copied (no inputs). Nothing when
// n <= 0, nOut <= 0 or outputs is null. Audio thread; never allocates.
void CopyInputsToOutputs(const double* const* inputs, int nIn, double* const* outputs, int nOut, int n);

}  // namespace osmivane
