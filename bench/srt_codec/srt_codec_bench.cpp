// Costs of the SRT send path: muxing throughput (SMPTE 302M, 8 channels) beside
// ffmpeg muxing the same audio in the same run, AAC encoding per 1024-frame
// unit, and the rational resampler per output frame (44100 to 48000 Hz).

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "transport/srt/codec/aac_encoder.h"
#include "transport/srt/resample/rational_resampler.h"
#include "transport/srt/srt_send_stream.h"

namespace osmivane::srt {
namespace {

namespace fs = std::filesystem;

struct CountingSink final : TsMessageSink {
  void SendMessage(const uint8_t* d, size_t n) override {
    bytes += n;
    benchmark::DoNotOptimize(d[0]);
  }
  size_t bytes = 0;
};

struct NullFrames final : PcmFrameSink {
  void WritePcmFrame(const float* f, int c) override { benchmark::DoNotOptimize(f[c - 1]); }
};

// Planar block of 8 channels, stride 1920, 480 frames of tones.
std::vector<float> ToneBlock(int rate, int frames) {
  std::vector<float> block(8 * 1920);
  for (int c = 0; c < 8; ++c)
    for (int i = 0; i < frames; ++i)
      block[c * 1920 + i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (440 + 110 * c) * i / rate));
  return block;
}

// A send stream of 8-channel 302M PCM at 48 kHz, begun.
void Begin302m8Channels(SrtSendStream& s) {
  SrtStreamFormat f;
  f.pcm = true;
  f.channels = 8;
  std::string reason;
  s.Configure(f, 48000, reason);
  s.Begin();
}

void BM_Mux302m8Channels(benchmark::State& state) {
  SrtSendStream s;
  Begin302m8Channels(s);
  const auto block = ToneBlock(48000, 480);
  CountingSink sink;
  for (auto _ : state) s.WriteBlock(block.data(), 1920, 480, sink);
  state.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
  state.counters["TS_MBps"] = benchmark::Counter(static_cast<double>(sink.bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 0.01, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mux302m8Channels);

// ffmpeg packing and muxing the same kind of audio (raw 24-in-32-bit PCM, 8
// channels, 30 s) into SMPTE 302M in MPEG-TS, as a separate process in the
// same run: its TS megabytes per second of wall time (process start and
// reading the input file included), beside ours on the same 30 s.
void BM_Ffmpeg302m8ChannelsReference(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  char pattern[] = "/tmp/osmivane-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path dir = pattern;
  const int seconds = 30;
  {
    std::ofstream raw(dir / "in.raw", std::ios::binary);
    std::vector<int32_t> frame(8);
    for (int i = 0; i < 48000 * seconds; ++i) {
      for (int c = 0; c < 8; ++c)
        frame[c] = static_cast<int32_t>(std::lround(0.5 * std::sin(2 * std::numbers::pi * (440 + 110 * c) * i / 48000.0) * 8388607)) * 256;
      raw.write(reinterpret_cast<const char*>(frame.data()), 32);
    }
  }
  const std::string command = "timeout 120 ffmpeg -hide_banner -nostdin -v error -y -f s32le -ar 48000 -ac 8 -i '" +
                              (dir / "in.raw").string() +
                              "' -c:a s302m -strict -2 -bits_per_raw_sample 24 -pes_payload_size 0 -f mpegts '" +
                              (dir / "out.ts").string() + "'";
  double mb = 0, wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    mb += static_cast<double>(fs::file_size(dir / "out.ts")) / 1e6;
  }
  fs::remove_all(dir);
  // Ours on the same 30 s, timed the same way (wall clock, whole job).
  const auto block = ToneBlock(48000, 480);
  SrtSendStream s;
  Begin302m8Channels(s);
  CountingSink sink;
  const auto t0 = std::chrono::steady_clock::now();
  for (int b = 0; b < seconds * 100; ++b) s.WriteBlock(block.data(), 1920, 480, sink);
  const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double ffmpegMBps = mb / std::max(wall, 1e-9);
  const double oursMBps = static_cast<double>(sink.bytes) / 1e6 / std::max(ours, 1e-9);
  state.counters["ffmpeg_TS_MBps"] = ffmpegMBps;
  state.counters["ours_TS_MBps"] = oursMBps;
  state.counters["ours_over_ffmpeg"] = oursMBps / std::max(ffmpegMBps, 1e-9);
}
BENCHMARK(BM_Ffmpeg302m8ChannelsReference)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_AacEncodePerUnit(benchmark::State& state) {
  std::string reason;
  const int channels = static_cast<int>(state.range(0));
  auto enc = MakeAacEncoder(48000, channels, channels == 1 ? 96 : 192, reason);
  if (!enc) {
    state.SkipWithError(reason.c_str());
    return;
  }
  std::vector<float> unit(1024 * channels);
  for (int i = 0; i < 1024; ++i)
    for (int c = 0; c < channels; ++c)
      unit[i * channels + c] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 997 * i / 48000 + c));
  size_t bytes = 0;
  const AacFrameSink sink = [&bytes](const uint8_t*, size_t n) { bytes += n; };
  for (auto _ : state) enc->Encode(unit.data(), 1024, sink);  // one access unit per iteration
  state.counters["kbps"] = benchmark::Counter(static_cast<double>(bytes) * 8 / 1000 * 48000 / 1024 /
                                              std::max<double>(1, static_cast<double>(state.iterations())));
}
BENCHMARK(BM_AacEncodePerUnit)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Resample44100To48000PerOutputFrame(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  RationalResampler r;
  r.Configure(44100, 48000, channels);
  const auto block = ToneBlock(44100, 441);
  NullFrames sink;
  for (auto _ : state) r.Process(block.data(), 1920, 441, sink);  // 480 output frames
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 480);
  state.counters["per_out_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 480,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Resample44100To48000PerOutputFrame)->Arg(2)->Arg(8);

}  // namespace
}  // namespace osmivane::srt
