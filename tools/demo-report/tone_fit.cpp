#include "tools/demo-report/tone_fit.h"

#include <cmath>

namespace osmivane::demo {
namespace {

// Power the best sine of frequency hz (with an offset) takes out of x.
double FittedPower(const std::vector<float>& x, int rate, double hz) {
  // Normal equations of x ≈ a cos + b sin + c, solved by Cramer's rule.
  double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, xc = 0, xs = 0, x1 = 0;
  const double w = 2.0 * M_PI * hz / rate;
  const double n = static_cast<double>(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double c = std::cos(w * static_cast<double>(i));
    const double s = std::sin(w * static_cast<double>(i));
    cc += c * c, ss += s * s, cs += c * s, c1 += c, s1 += s;
    xc += x[i] * c, xs += x[i] * s, x1 += x[i];
  }
  const double m[3][3] = {{cc, cs, c1}, {cs, ss, s1}, {c1, s1, n}};
  const double r[3] = {xc, xs, x1};
  const auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  if (std::fabs(d) < 1e-12) return 0.0;
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? r[i] : m[i][j];
    coef[k] = det(mk) / d;
  }
  // The offset is not the tone: only the sine's share counts.
  return (coef[0] * xc + coef[1] * xs + coef[2] * x1) - x1 * x1 / n;
}

// Rising zero crossings over the stretch: a first guess of the frequency.
double CrossingRate(const std::vector<float>& x, int rate) {
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  return crossings > 1 ? (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first) : 0.0;
}

}  // namespace

ToneFit FitTone(const std::vector<float>& mono, int rate) {
  ToneFit fit;
  if (rate <= 0 || mono.size() < static_cast<size_t>(rate / 10)) return fit;
  double energy = 0.0, mean = 0.0;
  for (float v : mono) energy += static_cast<double>(v) * v, mean += v;
  const double n = static_cast<double>(mono.size());
  fit.rmsDbfs = 10.0 * std::log10(std::max(energy / n, 1e-20));
  const double guess = CrossingRate(mono, rate);
  if (guess <= 0.0) return fit;
  // A grid finer than the fit's peak (1 / length wide), then golden section.
  const double step = 0.25 * rate / n;
  double best = guess, bestPower = -1.0;
  for (double hz = guess - 20 * step; hz <= guess + 20 * step; hz += step) {
    const double p = FittedPower(mono, rate, hz);
    if (p > bestPower) bestPower = p, best = hz;
  }
  double lo = best - step, hi = best + step;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  for (int i = 0; i < 30; ++i) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (FittedPower(mono, rate, a) > FittedPower(mono, rate, b)) {
      hi = b;
    } else {
      lo = a;
    }
  }
  fit.hz = 0.5 * (lo + hi);
  const double tone = FittedPower(mono, rate, fit.hz);
  const double rest = std::max(energy - mean * mean / n - tone, 1e-30);
  fit.snrDb = 10.0 * std::log10(std::max(tone, 1e-30) / rest);
  return fit;
}

}  // namespace osmivane::demo
