#pragma once
// DenormalGuard: for the length of a scope, the processor flushes denormal
// results to zero and reads denormal inputs as zero (MXCSR FTZ 0x8000 and
// DAZ 0x0040), so decaying fades and filters never fall onto the slow path.
// The previous control word comes back on every exit, exceptions included,
// so the host's own settings survive the call. Audio thread.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#define OSMIVANE_HAS_MXCSR 1
#endif

namespace osmivane {

class DenormalGuard {
 public:
  static constexpr uint32_t kFlushBits = 0x8040;

#ifdef OSMIVANE_HAS_MXCSR
  DenormalGuard() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushBits); }
  ~DenormalGuard() { _mm_setcsr(mSaved); }
#else
  DenormalGuard() = default;
#endif

  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

#ifdef OSMIVANE_HAS_MXCSR
 private:
  uint32_t mSaved;
#endif
};

}  // namespace osmivane
