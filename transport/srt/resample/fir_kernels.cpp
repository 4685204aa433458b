// The baseline kernel set and the choice between the sets. This file is
// compiled for baseline x86-64 like the rest of the program.
#define OSMIVANE_FIR_LANES 4
#include "transport/srt/resample/fir_kernels_impl.h"

namespace osmivane::srt {

#if defined(OSMIVANE_WIDE_FIR)
// Defined in fir_kernels_wide.cpp, compiled for AVX2 with FMA: called only
// after the processor was found to have both.
const FirKernels& WideFirKernelsUnchecked();
#endif

const FirKernels& BaselineFirKernels() {
  static constexpr FirKernels kKernels = MakeKernels("SSE2");
  return kKernels;
}

const FirKernels* WideFirKernels() {
#if defined(OSMIVANE_WIDE_FIR)
  // GCC's and clang's checks also ask whether the system saves the wide
  // registers.
  static const bool kSupported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return kSupported ? &WideFirKernelsUnchecked() : nullptr;
#else
  return nullptr;
#endif
}

const FirKernels& FirKernelsForThisCpu() {
  const FirKernels* wide = WideFirKernels();
  return wide != nullptr ? *wide : BaselineFirKernels();
}

}  // namespace osmivane::srt
