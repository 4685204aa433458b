#pragma once
// The modified Bessel function of the first kind and order 0, which shapes
// the Kaiser windows of both resamplers' filters.

namespace osmivane::srt {

// Summed as its power series: each term is the last times (z / 2m)^2; the
// sum stops after the first term below 1e-12 of it (that term included), or
// after 63 terms.
inline double BesselI0(double z) {
  double sum = 1.0;
  double term = 1.0;
  for (int m = 1; m <= 63; ++m) {
    const double q = z / (2.0 * m);
    term *= q * q;
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

}  // namespace osmivane::srt
