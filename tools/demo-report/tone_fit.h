#pragma once
// ToneFit: the sine that best fits a stretch of audio (least squares over
// frequency, amplitude, phase and offset), and what is left over, as the
// demo's comparison of sent and received audio measures them. Needs no
// platform.

#include <vector>

namespace osmivane::demo {

struct ToneFit {
  double hz = 0.0;
  double rmsDbfs = -200.0;  // the whole stretch's level
  double snrDb = 0.0;       // the sine's power over the rest's
};

// `mono` at `rate`; at least 0.1 s of it, else a fit of zeros.
ToneFit FitTone(const std::vector<float>& mono, int rate);

}  // namespace osmivane::demo
