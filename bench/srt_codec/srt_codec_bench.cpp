// Costs of the SRT send path: muxing throughput (SMPTE 302M, 8 channels) beside
// ffmpeg muxing the same audio in the same run, AAC encoding per 1024-frame
// unit beside ffmpeg's own run of the same encoder on the same PCM, and the
// rational resampler per output frame (44100 to 48000 Hz).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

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

// CPU time of this thread, in seconds.
double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time (user and system) of a shell command run to its end, in seconds;
// negative when it failed.
double CommandCpuSeconds(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// AAC encoding per 1024-frame unit, ours beside ffmpeg's own run of the same
// encoder (libavcodec's native AAC) on the same PCM at the same bitrate: a
// 20 s tone of 997 Hz at -6 dBFS, as the sender gets it from a host, written
// to a file that ffmpeg reads. ffmpeg's figure is its CPU time for the job
// less that of the same job copying the PCM instead of encoding it (start-up,
// reading, conversion). Ours feeds the encoder 480-frame blocks as the sender
// does. Each side's least figure over the runs counts. The encoder's cost depends much on the signal (a clean float tone
// costs it up to four times what the same tone rounded to 16 bits does, and
// a unit repeated with a click at every boundary twice what the continuous
// tone does), so only the same PCM on both sides compares.
void BM_AacEncodePerUnitBesideFfmpeg(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int kbps = channels == 1 ? 96 : 192;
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
  constexpr int kRate = 48000, kSeconds = 20;
  std::vector<float> pcm(static_cast<size_t>(kRate) * kSeconds * channels);
  for (size_t i = 0; i < pcm.size() / channels; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * channels + c] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 997 * i / kRate + c));
  {
    std::ofstream raw(dir / "in.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * sizeof(float)));
  }
  const std::string input = "ffmpeg -hide_banner -nostdin -v error -f f32le -ar 48000 -ac " + std::to_string(channels) +
                            " -i '" + (dir / "in.raw").string() + "' ";
  const double units = static_cast<double>(pcm.size() / channels) / 1024;
  // The least of each over the runs: on a busy machine the other processes
  // only ever add to a figure.
  double ours = 1e9, encode = 1e9, copy = 1e9;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string reason;
    auto encoder = MakeAacEncoder(kRate, channels, kbps, reason);
    if (!encoder) {
      state.SkipWithError(reason.c_str());
      break;
    }
    const AacFrameSink sink = [&bytes](const uint8_t*, size_t n) { bytes += n; };
    const double t0 = ThreadCpuSeconds();
    for (size_t at = 0; at + 480 <= pcm.size() / channels; at += 480)
      encoder->Encode(pcm.data() + at * channels, 480, sink);
    ours = std::min(ours, (ThreadCpuSeconds() - t0) / units);
    const double e = CommandCpuSeconds(input + "-c:a aac -b:a " + std::to_string(kbps) + "k -f null -");
    const double c = CommandCpuSeconds(input + "-c:a pcm_f32le -f null -");
    if (e < 0 || c < 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    encode = std::min(encode, e);
    copy = std::min(copy, c);
  }
  fs::remove_all(dir);
  const double theirs = (encode - copy) / units;
  state.counters["ours_ms_per_unit"] = ours * 1e3;
  state.counters["ffmpeg_ms_per_unit"] = theirs * 1e3;
  state.counters["ours_over_ffmpeg"] = ours / std::max(theirs, 1e-12);
  state.counters["kbps"] = static_cast<double>(bytes) * 8 / 1000 / (kSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AacEncodePerUnitBesideFfmpeg)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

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
