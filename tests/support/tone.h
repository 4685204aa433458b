#pragma once
// Test helpers: sine tones and their measurement. A tone is measured by a
// least-squares fit of a sinusoid at the known frequency (plus a DC term):
// its amplitude, and the ratio of the tone's power to whatever is left over
// (noise, distortion, other frequencies), which is independent of the codec's
// delay and phase.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace osmivane::testing {

struct ToneFit {
  double amplitude = 0;
  double snrDb = 0;
};

// Interleaved `channels` channels, `frames` frames; channel c is a sine of
// `freq` Hz with amplitude `amp` and a phase of c radians.
inline std::vector<float> MakeTone(int channels, size_t frames, double rate, double freq, double amp) {
  std::vector<float> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * freq * i / rate + c));
    }
  }
  return out;
}

// Fits channel `c` of interleaved `x` over frames [from, to).
inline ToneFit FitTone(const std::vector<float>& x, int channels, int c, size_t from, size_t to,
                       double rate, double freq) {
  // Normal equations of y ~ a sin + b cos + d, solved by Cramer's rule.
  double ss = 0, cc = 0, sc = 0, s1 = 0, c1 = 0, n = 0, ys = 0, yc = 0, y1 = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2 * std::numbers::pi * freq * i / rate;
    const double s = std::sin(w), co = std::cos(w), y = x[i * channels + c];
    ss += s * s; cc += co * co; sc += s * co; s1 += s; c1 += co; n += 1;
    ys += y * s; yc += y * co; y1 += y;
  }
  auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  };
  const double D = det3(ss, sc, s1, sc, cc, c1, s1, c1, n);
  const double a = det3(ys, sc, s1, yc, cc, c1, y1, c1, n) / D;
  const double b = det3(ss, ys, s1, sc, yc, c1, s1, y1, n) / D;
  const double d = det3(ss, sc, ys, sc, cc, yc, s1, c1, y1) / D;
  double tone = 0, rest = 0;
  for (size_t i = from; i < to; ++i) {
    const double w = 2 * std::numbers::pi * freq * i / rate;
    const double fit = a * std::sin(w) + b * std::cos(w) + d;
    const double y = x[i * channels + c];
    tone += (fit - d) * (fit - d);
    rest += (y - fit) * (y - fit);
  }
  ToneFit r;
  r.amplitude = std::hypot(a, b);
  r.snrDb = 10 * std::log10(tone / std::max(rest, 1e-30));
  return r;
}

}  // namespace osmivane::testing
