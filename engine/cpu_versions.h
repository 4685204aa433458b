#pragma once

// The audio thread's hot loops come in a baseline SSE2 version and an AVX2
// one that GCC picks when the program loads (function multiversioning,
// through an ifunc resolver). The loader runs those resolvers before
// ThreadSanitizer's runtime is up, and an instrumented resolver crashes the
// process, so a ThreadSanitizer build keeps the baseline version alone.
//
//   OSMIVANE_BASELINE_VERSION bool Loop(...) { ... }
//   #if OSMIVANE_CPU_VERSIONS
//   OSMIVANE_AVX2_VERSION bool Loop(...) { ... }
//   #endif

#if defined(__SANITIZE_THREAD__)
#define OSMIVANE_CPU_VERSIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSMIVANE_CPU_VERSIONS 0
#endif
#endif
#ifndef OSMIVANE_CPU_VERSIONS
#define OSMIVANE_CPU_VERSIONS 1
#endif

#if OSMIVANE_CPU_VERSIONS
#define OSMIVANE_BASELINE_VERSION __attribute__((target("default")))
#define OSMIVANE_AVX2_VERSION __attribute__((target("avx2")))
#else
#define OSMIVANE_BASELINE_VERSION
#endif
