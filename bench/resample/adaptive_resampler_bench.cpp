// The adaptive resampler (the receivers' conversion to the host rate) per
// output frame, stereo, beside libsamplerate's sinc converters doing the same
// conversion in the same run. Each benchmark also reports the quality of its
// converter: the SNR of a 1 kHz and a 15 kHz sine against a least-squares
// fit of the exact sine at the output rate (noise, aliasing and distortion;
// a constant delay or gain does not count against it).

#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "transport/srt/resample/adaptive_resampler.h"

namespace osmivane::srt {
namespace {

constexpr int kChannels = 2;
constexpr int kBlock = 480;  // input frames per call, as a receiver gets them

// Interleaved stereo sine.
std::vector<float> Sine(double rate, double freq, size_t frames) {
  std::vector<float> v(frames * kChannels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < kChannels; ++c) v[i * kChannels + c] = float(0.5 * std::sin(2 * std::numbers::pi * freq * i / rate));
  return v;
}

std::vector<float> Deinterleave(const std::vector<float>& v, size_t frames) {
  std::vector<float> p(v.size());
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < kChannels; ++c) p[c * frames + i] = v[i * kChannels + c];
  return p;
}

// SNR of channel 0 of interleaved `y` (`channels` wide) against the best fit
// a sin + b cos + d of the sine at freq / rate, past the start-up.
double FitSnrDb(const std::vector<float>& y, int channels, double rate, double freq) {
  const size_t frames = y.size() / channels;
  const size_t from = 2000, to = frames - 2000;
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t n = from; n < to; ++n) {
    const double a = 2 * std::numbers::pi * freq * n / rate, s = std::sin(a), c = std::cos(a);
    ss += s * s, sc += s * c, cc += c * c, ys += y[n * channels] * s, yc += y[n * channels] * c;
  }
  const double det = ss * cc - sc * sc;
  const double A = (ys * cc - yc * sc) / det, B = (yc * ss - ys * sc) / det;
  double signal = 0, error = 0;
  for (size_t n = from; n < to; ++n) {
    const double a = 2 * std::numbers::pi * freq * n / rate;
    const double fit = A * std::sin(a) + B * std::cos(a);
    signal += fit * fit;
    error += (y[n * channels] - fit) * (y[n * channels] - fit);
  }
  return 10 * std::log10(signal / std::max(error, 1e-30));
}

// ---- ours: planar blocks through the feeding rule into the receive ring

struct Adaptive {
  Adaptive(double source, double host) { playout.hostRate = host; }
  void Feed(const float* planar, size_t stride, int frames, double source) {
    resampler.Feed(planar, stride, frames, source, kChannels, playout, ring);
  }
  AudioRing ring;
  PlayoutState playout;
  AdaptiveResampler resampler;
};

double AdaptiveSnr(double source, double host, double freq) {
  const size_t frames = size_t(source) * 2;
  const auto planar = Deinterleave(Sine(source, freq, frames), frames);
  Adaptive a(source, host);
  for (size_t at = 0; at < frames; at += kBlock) a.Feed(planar.data() + at, frames, int(std::min<size_t>(kBlock, frames - at)), source);
  std::vector<float> out(a.ring.WritePos() * AudioRing::kChannels);
  a.ring.CopyOut(0, a.ring.WritePos(), out.data());
  return FitSnrDb(out, AudioRing::kChannels, host, freq);
}

void BM_Adaptive(benchmark::State& state) {
  const double source = double(state.range(0)), host = double(state.range(1));
  const auto planar = Deinterleave(Sine(source, 1000, kBlock), kBlock);
  Adaptive a(source, host);
  for (auto _ : state) a.Feed(planar.data(), kBlock, kBlock, source);
  const double outputFrames = double(a.ring.WritePos());
  state.counters["time_per_output_frame"] =
      benchmark::Counter(outputFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["snr_1k_db"] = AdaptiveSnr(source, host, 1000);
  state.counters["snr_15k_db"] = AdaptiveSnr(source, host, 15000);
}

// ---- libsamplerate: interleaved blocks through src_process

struct Libsamplerate {
  Libsamplerate(int type, double source, double host) : ratio(host / source) {
    int error = 0;
    state = src_new(type, kChannels, &error);
    out.resize(size_t(kBlock * ratio + 64) * kChannels);
  }
  ~Libsamplerate() { src_delete(state); }
  long Feed(const float* interleaved, long frames) {
    SRC_DATA d{};
    d.data_in = interleaved;
    d.input_frames = frames;
    d.data_out = out.data();
    d.output_frames = long(out.size() / kChannels);
    d.src_ratio = ratio;
    src_process(state, &d);
    return d.output_frames_gen;
  }
  double ratio;
  SRC_STATE* state = nullptr;
  std::vector<float> out;
};

double LibsamplerateSnr(int type, double source, double host, double freq) {
  const size_t frames = size_t(source) * 2;
  const auto in = Sine(source, freq, frames);
  Libsamplerate s(type, source, host);
  std::vector<float> all;
  for (size_t at = 0; at < frames; at += kBlock) {
    const long got = s.Feed(in.data() + at * kChannels, long(std::min<size_t>(kBlock, frames - at)));
    all.insert(all.end(), s.out.begin(), s.out.begin() + got * kChannels);
  }
  return FitSnrDb(all, kChannels, host, freq);
}

void BM_Libsamplerate(benchmark::State& state) {
  const int type = int(state.range(2));
  const double source = double(state.range(0)), host = double(state.range(1));
  const auto in = Sine(source, 1000, kBlock);
  Libsamplerate s(type, source, host);
  double outputFrames = 0;
  for (auto _ : state) outputFrames += double(s.Feed(in.data(), kBlock));
  state.counters["time_per_output_frame"] =
      benchmark::Counter(outputFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["snr_1k_db"] = LibsamplerateSnr(type, source, host, 1000);
  state.counters["snr_15k_db"] = LibsamplerateSnr(type, source, host, 15000);
  state.SetLabel(src_get_name(type));
}

void Rates(benchmark::internal::Benchmark* b) {
  for (auto [source, host] : {std::pair{44100, 48000}, {48000, 44100}, {96000, 48000}}) b->Args({source, host});
}

void RatesAndConverters(benchmark::internal::Benchmark* b) {
  for (auto [source, host] : {std::pair{44100, 48000}, {48000, 44100}, {96000, 48000}})
    for (int type : {SRC_SINC_MEDIUM_QUALITY, SRC_SINC_FASTEST}) b->Args({source, host, type});
}

BENCHMARK(BM_Adaptive)->Apply(Rates);
BENCHMARK(BM_Libsamplerate)->Apply(RatesAndConverters);

}  // namespace
}  // namespace osmivane::srt
