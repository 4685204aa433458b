/*
 * Makes the marked test signal and finds the marks again. MuteMarkers silences the spans that
 * SentMarkers lists, so the sender and a later comparison derive the same times from the length
 * alone. FindMarkers works without that list, from the loudness of the received sound.
 */
#include "tools/demo-report/demo_signal.h"

#include <algorithm>
#include <cmath>

namespace osmivane::demo {

void MuteMarkers(std::vector<float>& samples, int channels, int rate) {
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  for (double t : SentMarkers(static_cast<double>(frames) / rate)) {
    const auto from = static_cast<size_t>(std::llround(t * rate));
    // At 48000 Hz the first marker covers frames 48000 to 48959.
    const auto to = std::min(frames, from + static_cast<size_t>(std::llround(kMarkerSeconds * rate)));
    for (size_t i = from; i < to; ++i)
      for (int c = 0; c < channels; ++c) samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = 0.0f;
  }
}

std::vector<float> Tone(double hz, double dbfs, double seconds, int channels, int rate) {
  const auto frames = static_cast<size_t>(std::llround(seconds * rate));
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  std::vector<float> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
  }
  return samples;
}

std::vector<double> SentMarkers(double seconds) {
  std::vector<double> times;
  // Only markers that fit whole are listed: 10 s gives 1, 3, 5, 7 and 9, while 3.01 s gives just
  // 1.
  for (double t = kFirstMarker; t + kMarkerSeconds <= seconds; t += kMarkerPeriod) times.push_back(t);
  return times;
}

std::vector<double> FindMarkers(const std::vector<float>& mono, int rate) {
  // 1 ms windows: their RMS against the steady level of the sound.
  const size_t window = static_cast<size_t>(std::max(1, rate / 1000));
  std::vector<double> rms;
  for (size_t i = 0; i + window <= mono.size(); i += window) {
    double sum = 0.0;
    for (size_t k = i; k < i + window; ++k) sum += static_cast<double>(mono[k]) * mono[k];
    rms.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  std::vector<double> sorted = rms;
  if (sorted.empty()) return {};
  // The upper quartile stays at the sound's level as long as clearly more than a quarter of the
  // windows hold sound, even after a long silent lead-in.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() * 3 / 4), sorted.end());
  const double threshold = 0.25 * sorted[sorted.size() * 3 / 4];
  std::vector<double> markers;
  for (size_t i = 1; i < rms.size();) {
    // A mute must begin with a fall from loud to quiet, which rules out silence at the very start;
    // the end check below rules out silence that runs to the end.
    if (!(rms[i] < threshold && rms[i - 1] >= threshold)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rms.size() && rms[end] < threshold) ++end;
    const size_t length = end - i;
    if (length >= 10 && length <= 40 && end < rms.size()) markers.push_back(static_cast<double>(i) / 1000.0);
    i = end;
  }
  return markers;
}

}  // namespace osmivane::demo
