#pragma once

namespace osmivane {

// Zeroes frames start .. start + count - 1 of every output; nothing when
// count <= 0. Audio thread; never allocates.
void FillSilence(double* const* outputs, int nOut, int start, int count);

}  // namespace osmivane
