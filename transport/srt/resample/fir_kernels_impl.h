#pragma once
// The kernels' one source, compiled once per instruction set: the file that
// includes it defines OSMIVANE_FIR_LANES (4 for SSE2, 8 for AVX2) and is
// itself compiled for that set. Everything here has internal linkage, so the
// two compilations never meet.

#include <cstring>

#include "transport/srt/resample/fir_kernels.h"

#ifndef OSMIVANE_FIR_LANES
#error "define OSMIVANE_FIR_LANES before including fir_kernels_impl.h"
#endif

// The kernels touch only the owner thread's own arrays, so a race detector
// has nothing to find in them; instrumented, they would cost the receivers
// their real-time pace under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
#define OSMIVANE_FIR_UNINSTRUMENTED __attribute__((no_sanitize("thread")))
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSMIVANE_FIR_UNINSTRUMENTED __attribute__((no_sanitize("thread")))
#endif
#endif
#ifndef OSMIVANE_FIR_UNINSTRUMENTED
#define OSMIVANE_FIR_UNINSTRUMENTED
#endif

namespace osmivane::srt {
namespace {

constexpr int kLanes = OSMIVANE_FIR_LANES;
// One register of floats (the compiler's vector extension: element-wise
// arithmetic that it maps to the target's instructions).
typedef float Lanes __attribute__((vector_size(kLanes * sizeof(float))));

// Unaligned loads: the history windows start anywhere.
inline Lanes Load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Channel sums to floats: the lanes of several channels are folded together
// in a tree (shuffles pair them up, each addition halves the lanes per
// channel), so C channels cost a few additions between them rather than a
// chain of additions each. Channels beyond C are folded in as zeros.
#if OSMIVANE_FIR_LANES == 8
// [a0+a2, a1+a3, b0+b2, b1+b3, a4+a6, a5+a7, b4+b6, b5+b7]
inline Lanes FoldPairs(const Lanes& a, const Lanes& b) {
  return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13) + __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}
// From two FoldPairs results: [a, b, c, d lower halves, a, b, c, d upper halves]
inline Lanes FoldQuads(const Lanes& x, const Lanes& y) {
  return __builtin_shufflevector(x, y, 0, 2, 8, 10, 4, 6, 12, 14) + __builtin_shufflevector(x, y, 1, 3, 9, 11, 5, 7, 13, 15);
}
// From two FoldQuads results: the eight channels' totals in order.
inline Lanes FoldHalves(const Lanes& p, const Lanes& q) {
  return __builtin_shufflevector(p, q, 0, 1, 2, 3, 8, 9, 10, 11) + __builtin_shufflevector(p, q, 4, 5, 6, 7, 12, 13, 14, 15);
}
// s0..s7: the channels' sums, zeros past the C channels.
template <int C>
[[gnu::always_inline]] inline void StoreTotals(Lanes s0, Lanes s1, Lanes s2, Lanes s3, Lanes s4, Lanes s5, Lanes s6,
                                               Lanes s7, float* y) {
  const Lanes p = FoldQuads(FoldPairs(s0, s1), FoldPairs(s2, s3));
  Lanes totals;
  if constexpr (C > 4) {
    totals = FoldHalves(p, FoldQuads(FoldPairs(s4, s5), FoldPairs(s6, s7)));
  } else {
    totals = FoldHalves(p, Lanes{});
  }
  std::memcpy(y, &totals, C * sizeof(float));
}
#else
static_assert(OSMIVANE_FIR_LANES == 4);
// [a0+a1, b0+b1, a2+a3, b2+b3]
inline Lanes FoldPairs(const Lanes& a, const Lanes& b) {
  return __builtin_shufflevector(a, b, 0, 4, 2, 6) + __builtin_shufflevector(a, b, 1, 5, 3, 7);
}
// From two FoldPairs results: the four channels' totals in order.
inline Lanes FoldQuads(const Lanes& x, const Lanes& y) {
  return __builtin_shufflevector(x, y, 0, 1, 4, 5) + __builtin_shufflevector(x, y, 2, 3, 6, 7);
}
// s0..s7: the channels' sums, zeros past the C channels.
template <int C>
[[gnu::always_inline]] inline void StoreTotals(Lanes s0, Lanes s1, Lanes s2, Lanes s3, Lanes s4, Lanes s5, Lanes s6,
                                               Lanes s7, float* y) {
  const Lanes low = FoldQuads(FoldPairs(s0, s1), FoldPairs(s2, s3));
  std::memcpy(y, &low, (C < 4 ? C : 4) * sizeof(float));
  if constexpr (C > 4) {
    const Lanes high = FoldQuads(FoldPairs(s4, s5), FoldPairs(s6, s7));
    std::memcpy(y + 4, &high, (C - 4) * sizeof(float));
  }
}
#endif

// Partial sums per channel: enough independent chains (about 8) to hide the
// latency of an addition, few enough to stay in registers.
constexpr int PartialSums(int channels) { return channels >= 5 ? 1 : channels >= 3 ? 2 : 4; }

// Where a row's coefficients come from: a plain row, or two rows and the
// fraction between them.
struct PlainRow {
  const float* coeff;
  Lanes At(int k) const { return Load(coeff + k); }
};
struct InterpolatedRow {
  const float* a;
  const float* b;
  Lanes f;
  Lanes At(int k) const {
    const Lanes lo = Load(a + k);
    return lo + (Load(b + k) - lo) * f;
  }
};

template <int C, class Row>
OSMIVANE_FIR_UNINSTRUMENTED inline void DotFrame(const Row& row, const float* history, size_t span, int taps,
                                                 float* y) {
  constexpr int P = PartialSums(C);
  constexpr int kStride = P * kLanes;
  static_assert(32 % kStride == 0, "a multiple of 32 taps must fill whole strides");
  // The first stride starts the sums (no zeroing); taps >= 32 >= kStride.
  Lanes acc[P][C];
  for (int p = 0; p < P; ++p) {
    const Lanes coeff = row.At(p * kLanes);
    for (int c = 0; c < C; ++c) acc[p][c] = coeff * Load(history + c * span + p * kLanes);
  }
  for (int k = kStride; k < taps; k += kStride) {
    for (int p = 0; p < P; ++p) {
      const Lanes coeff = row.At(k + p * kLanes);
      for (int c = 0; c < C; ++c) acc[p][c] += coeff * Load(history + c * span + k + p * kLanes);
    }
  }
  // The partial sums pairwise, then the lanes. Each channel's sum is taken
  // out by value, so the accumulators never leave their registers.
  const auto total = [&acc](int c) -> Lanes {
    if (c >= C) return Lanes{};
    if constexpr (P == 4) return (acc[0][c] + acc[1][c]) + (acc[2][c] + acc[3][c]);
    if constexpr (P == 2) return acc[0][c] + acc[1][c];
    return acc[0][c];
  };
  StoreTotals<C>(total(0), total(1), total(2), total(3), total(4), total(5), total(6), total(7), y);
}

template <int C>
void Dot(const float* coeff, const float* history, size_t span, int taps, float* y) {
  DotFrame<C>(PlainRow{coeff}, history, span, taps, y);
}

template <int C>
void InterpolatedDot(const float* a, const float* b, float f, const float* history, size_t span, int taps, float* y) {
  Lanes fraction;
  for (int i = 0; i < kLanes; ++i) fraction[i] = f;
  DotFrame<C>(InterpolatedRow{a, b, fraction}, history, span, taps, y);
}

constexpr FirKernels MakeKernels(const char* name) {
  return {name,
          {Dot<1>, Dot<2>, Dot<3>, Dot<4>, Dot<5>, Dot<6>, Dot<7>, Dot<8>},
          {InterpolatedDot<1>, InterpolatedDot<2>, InterpolatedDot<3>, InterpolatedDot<4>, InterpolatedDot<5>,
           InterpolatedDot<6>, InterpolatedDot<7>, InterpolatedDot<8>}};
}

}  // namespace
}  // namespace osmivane::srt
