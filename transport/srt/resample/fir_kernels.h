#pragma once
// FirKernels: the inner products both resamplers spend their time in, one
// output frame of 1 to 8 channels against one row of coefficients.
//
// Each channel's sum is split into independent partial sums over vector
// lanes, so that the additions overlap instead of waiting for one another;
// the partial sums are added at the end. The order of the additions is
// therefore not the taps' order, and two kernel sets may differ from a plain
// k-ordered sum (and from each other) by float rounding, well below the
// filters' own noise.
//
// Two sets are built: one for baseline x86-64 (SSE2, 4 lanes) and, where the
// compiler can target it, one for AVX2 with FMA (8 lanes, fused multiply-add),
// which the resamplers take when the processor they run on has both.
//
// Threads: the tables are constants; the kernels touch only what they are
// given. They never allocate and never block.

#include <cstddef>

namespace osmivane::srt {

struct FirKernels {
  // y[c] = the sum over k < taps of coeff[k] x history[c x span + k], for
  // c < channels; `taps` is a multiple of 32.
  using Dot = void (*)(const float* coeff, const float* history, size_t span, int taps, float* y);
  // The same with the coefficients interpolated between two rows as they
  // are used: coeff[k] = a[k] + (b[k] - a[k]) x f.
  using InterpolatedDot = void (*)(const float* a, const float* b, float f, const float* history, size_t span,
                                   int taps, float* y);

  const char* name;
  Dot dot[8];                          // index: channels - 1
  InterpolatedDot interpolatedDot[8];  // index: channels - 1
};

// Baseline x86-64: runs on every processor.
const FirKernels& BaselineFirKernels();
// AVX2 with FMA; null when this processor (or this build) has no such set.
const FirKernels* WideFirKernels();
// The widest set this processor runs.
const FirKernels& FirKernelsForThisCpu();

}  // namespace osmivane::srt
