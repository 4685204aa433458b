#pragma once
// Test helper: how much of a signal's power lies near a tone and how much
// elsewhere, from a Hann-windowed DFT. Lossy codecs put their noise close to
// the tone, where the ear cannot hear it; what lies away from it is the
// codec's audible error (or a wrong frequency, a click, a gap).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace osmivane::test {

struct ToneSpectrum {
  double peakHz = 0;     // frequency of the strongest bin near the tone
  double toneDb = 0;     // power within `bandHz` of the tone, dB re a full-scale sine
  double outsideDb = 0;  // the tone's power over all the rest but DC (a spectral SNR)
};

// Channel `c` of interleaved `x`, `n` frames from `from`; bins are `rate / n` Hz
// apart. Only the bins near the tone are computed; the rest of the power
// follows from Parseval's theorem.
inline ToneSpectrum MeasureTone(const std::vector<float>& x, int channels, int c, size_t from, size_t n,
                                double rate, double freq, double bandHz = 150) {
  std::vector<double> v(n);
  double wsum = 0, mean = 0;
  for (size_t i = 0; i < n; ++i) mean += x[(from + i) * channels + c];
  mean /= n;
  double energy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    wsum += w;
    v[i] = w * (x[(from + i) * channels + c] - mean);
    energy += v[i] * v[i];
  }
  // A direct DFT bin with exact angles: the near bins must be precise, since
  // the rest of the power is what is left when they are taken away.
  auto binPower = [&](size_t k) {
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * static_cast<double>((k * i) % n) / n;
      re += v[i] * std::cos(a);
      im -= v[i] * std::sin(a);
    }
    return re * re + im * im;
  };
  ToneSpectrum r;
  // What is left of DC lies in bins 0..2 (half of bin 0 is on this side): not noise.
  const double dc = binPower(0) / 2 + binPower(1) + binPower(2);
  double near = 0, best = -1;
  const auto first = static_cast<size_t>(std::max(3.0, std::floor((freq - bandHz) * n / rate)));
  const auto last = static_cast<size_t>(std::ceil((freq + bandHz) * n / rate));
  for (size_t k = first; k <= last && k < n / 2; ++k) {
    const double p = binPower(k);
    if (p > best) {
      best = p;
      r.peakHz = k * rate / n;
    }
    near += p;
  }
  // One-sided: the positive-frequency bins hold half of n times the energy.
  const double far = std::max(n * energy / 2 - near - dc, 1e-30);
  // A full-scale sine's Hann main lobe sums to 1.5 (wsum / 2)^2.
  r.toneDb = 10 * std::log10(std::max(near, 1e-30) / (1.5 * (wsum / 2) * (wsum / 2)));
  r.outsideDb = 10 * std::log10(std::max(near, 1e-30) / far);
  return r;
}

}  // namespace osmivane::test
