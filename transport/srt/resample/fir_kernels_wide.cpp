// The AVX2 kernel set. The build compiles this file alone with -mavx2 -mfma
// (and contracts a multiply and an add into one fused instruction); nothing
// here runs before fir_kernels.cpp has found both on the processor.
#define OSMIVANE_FIR_LANES 8
#include "transport/srt/resample/fir_kernels_impl.h"

namespace osmivane::srt {

const FirKernels& WideFirKernelsUnchecked() {
  static constexpr FirKernels kKernels = MakeKernels("AVX2+FMA");
  return kKernels;
}

}  // namespace osmivane::srt
