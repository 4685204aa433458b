// The adaptive resampler (the receivers' conversion to the host rate) per
// output frame, at 2 and 8 channels, beside libsoxr (HQ and VHQ) and
// libsamplerate's sinc converters doing the same conversion in the same run,
// at a fixed ratio (the trim only moves our step; the fixed-ratio cost is
// what a well-written polyphase filter costs). Each benchmark also reports
// the quality of its converter: the SNR of a 1 kHz and a 15 kHz sine against
// a least-squares fit of the exact sine at the output rate (noise, aliasing
// and distortion; a constant delay or gain does not count against it).
// Arguments: source rate, host rate, channels.

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/support/reference_ratio.h"
#include "transport/srt/resample/adaptive_resampler.h"

namespace osmivane::srt {
namespace {

constexpr int kBlock = 480;  // input frames per call, as a receiver gets them

// Interleaved sine, the same in every channel.
std::vector<float> Sine(int channels, double rate, double freq, size_t frames) {
  std::vector<float> v(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) v[i * channels + c] = float(0.5 * std::sin(2 * std::numbers::pi * freq * i / rate));
  return v;
}

std::vector<float> Deinterleave(const std::vector<float>& v, int channels, size_t frames) {
  std::vector<float> p(v.size());
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) p[c * frames + i] = v[i * channels + c];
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

struct Conversion {
  double source, host;
  int channels;
};

Conversion ConversionOf(const benchmark::State& state) {
  return {double(state.range(0)), double(state.range(1)), int(state.range(2))};
}

// A converter as the benchmark drives it: interleaved or planar input blocks,
// output frames counted, the output kept for the SNR when asked.
template <class Converter>
double ConverterSnr(const Conversion& conv, double freq) {
  const size_t frames = size_t(conv.source) * 2;
  const auto in = Sine(conv.channels, conv.source, freq, frames);
  Converter converter(conv);
  converter.PrepareInput(in, frames);
  std::vector<float> all;
  for (size_t at = 0; at < frames; at += kBlock) converter.Feed(at, int(std::min<size_t>(kBlock, frames - at)), &all);
  return FitSnrDb(all, conv.channels, conv.host, freq);
}

template <class Converter>
void Measure(benchmark::State& state) {
  const Conversion conv = ConversionOf(state);
  const auto in = Sine(conv.channels, conv.source, 1000, kBlock);
  Converter converter(conv);
  converter.PrepareInput(in, kBlock);
  double outputFrames = 0;
  for (auto _ : state) outputFrames += double(converter.Feed(0, kBlock, nullptr));
  state.counters["time_per_frame"] =
      benchmark::Counter(outputFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["snr_1k_db"] = ConverterSnr<Converter>(conv, 1000);
  state.counters["snr_15k_db"] = ConverterSnr<Converter>(conv, 15000);
  state.SetLabel(converter.Name());
}

// ---- ours: planar blocks through the feeding rule into the receive ring

struct Adaptive {
  explicit Adaptive(const Conversion& conv) : conv(conv) { playout.hostRate = conv.host; }
  Adaptive(const Conversion& conv, const FirKernels& kernels) : Adaptive(conv) { resampler.UseKernels(kernels); }
  void PrepareInput(const std::vector<float>& interleaved, size_t frames) {
    planar = Deinterleave(interleaved, conv.channels, frames);
    stride = frames;
  }
  long Feed(size_t at, int frames, std::vector<float>* keep) {
    const uint64_t before = ring.WritePos();
    resampler.Feed(planar.data() + at, stride, frames, conv.source, conv.channels, playout, ring);
    const uint64_t made = ring.WritePos() - before;
    if (keep != nullptr) {
      std::vector<float> frames8(made * AudioRing::kChannels);
      ring.CopyOut(before, made, frames8.data());
      for (uint64_t i = 0; i < made; ++i)
        keep->insert(keep->end(), frames8.begin() + i * AudioRing::kChannels,
                     frames8.begin() + i * AudioRing::kChannels + conv.channels);
    }
    return long(made);
  }
  const char* Name() const { return resampler.Kernels().name; }
  Conversion conv;
  std::vector<float> planar;
  size_t stride = 0;
  std::unique_ptr<AudioRing> ringStorage = std::make_unique<AudioRing>();
  AudioRing& ring = *ringStorage;
  PlayoutState playout;
  AdaptiveResampler resampler;
};

// The same on the baseline x86-64 kernels, as a processor without AVX2 runs it.
struct AdaptiveBaseline : Adaptive {
  explicit AdaptiveBaseline(const Conversion& conv) : Adaptive(conv, BaselineFirKernels()) {}
};

// ---- libsoxr: interleaved float blocks through soxr_process, one thread

template <unsigned long kRecipe>
struct Soxr {
  explicit Soxr(const Conversion& conv) : conv(conv) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(kRecipe, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr = soxr_create(conv.source, conv.host, unsigned(conv.channels), &error, &io, &quality, &runtime);
    out.resize(size_t(2 * kBlock * conv.host / conv.source + 64) * conv.channels);
  }
  ~Soxr() { soxr_delete(soxr); }
  void PrepareInput(const std::vector<float>& interleaved, size_t) { in = interleaved; }
  long Feed(size_t at, int frames, std::vector<float>* keep) {
    size_t done = 0, made = 0;
    soxr_process(soxr, in.data() + at * conv.channels, size_t(frames), &done, out.data(), out.size() / conv.channels,
                 &made);
    if (keep != nullptr) keep->insert(keep->end(), out.begin(), out.begin() + long(made) * conv.channels);
    return long(made);
  }
  const char* Name() const { return kRecipe == SOXR_HQ ? "soxr HQ" : "soxr VHQ"; }
  Conversion conv;
  soxr_t soxr = nullptr;
  std::vector<float> in, out;
};

// ---- libsamplerate: interleaved blocks through src_process

template <int kType>
struct Libsamplerate {
  explicit Libsamplerate(const Conversion& conv) : conv(conv), ratio(conv.host / conv.source) {
    int error = 0;
    state = src_new(kType, conv.channels, &error);
    out.resize(size_t(kBlock * ratio + 64) * conv.channels);
  }
  ~Libsamplerate() { src_delete(state); }
  void PrepareInput(const std::vector<float>& interleaved, size_t) { in = interleaved; }
  long Feed(size_t at, int frames, std::vector<float>* keep) {
    SRC_DATA d{};
    d.data_in = in.data() + at * conv.channels;
    d.input_frames = frames;
    d.data_out = out.data();
    d.output_frames = long(out.size() / conv.channels);
    d.src_ratio = ratio;
    src_process(state, &d);
    if (keep != nullptr) keep->insert(keep->end(), out.begin(), out.begin() + d.output_frames_gen * conv.channels);
    return d.output_frames_gen;
  }
  const char* Name() const { return src_get_name(kType); }
  Conversion conv;
  double ratio;
  SRC_STATE* state = nullptr;
  std::vector<float> in, out;
};

void BM_Adaptive(benchmark::State& state) { Measure<Adaptive>(state); }
void BM_AdaptiveBaseline(benchmark::State& state) { Measure<AdaptiveBaseline>(state); }
void BM_SoxrHq(benchmark::State& state) { Measure<Soxr<SOXR_HQ>>(state); }
void BM_SoxrVhq(benchmark::State& state) { Measure<Soxr<SOXR_VHQ>>(state); }
void BM_LibsamplerateMedium(benchmark::State& state) { Measure<Libsamplerate<SRC_SINC_MEDIUM_QUALITY>>(state); }
void BM_LibsamplerateFastest(benchmark::State& state) { Measure<Libsamplerate<SRC_SINC_FASTEST>>(state); }

// The receiver playing a sender whose clock runs 300 ppm slow at equal
// rates: only the step moves (it has no fixed-ratio peer).
void BM_AdaptiveTrimmed(benchmark::State& state) {
  const int channels = int(state.range(0));
  const auto planar = Deinterleave(Sine(channels, 48000, 1000, kBlock), channels, kBlock);
  auto ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  playout.hostRate = 48000;
  playout.trim = 0.0003;
  AdaptiveResampler resampler;
  for (auto _ : state) resampler.Feed(planar.data(), kBlock, kBlock, 48000, channels, playout, *ring);
  state.counters["time_per_frame"] =
      benchmark::Counter(double(ring->WritePos()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(resampler.Kernels().name);
}

void Conversions(benchmark::internal::Benchmark* b) {
  for (int channels : {2, 8})
    for (auto [source, host] : {std::pair{44100, 48000}, {48000, 44100}, {96000, 48000}})
      b->Args({source, host, channels});
}

BENCHMARK(BM_Adaptive)->Apply(Conversions);
BENCHMARK(BM_AdaptiveBaseline)->Apply(Conversions);
BENCHMARK(BM_SoxrHq)->Apply(Conversions);
BENCHMARK(BM_SoxrVhq)->Apply(Conversions);
BENCHMARK(BM_LibsamplerateMedium)->Apply(Conversions);
BENCHMARK(BM_LibsamplerateFastest)->Apply(Conversions);
BENCHMARK(BM_AdaptiveTrimmed)->Arg(2)->Arg(8);

const bool kRatios = bench::CompareWithReference("BM_Adaptive", "BM_SoxrHq") &&
                     bench::CompareWithReference("BM_Adaptive", "BM_SoxrVhq") &&
                     bench::CompareWithReference("BM_Adaptive", "BM_LibsamplerateMedium") &&
                     bench::CompareWithReference("BM_AdaptiveBaseline", "BM_SoxrHq");

}  // namespace
}  // namespace osmivane::srt
