// Costs of the SRT receive path on 30 s of SMPTE 302M, 8 channels, 24 bits:
// demuxing and unpacking alone, and the whole decoding into the receive ring
// (hold-back, fades, adaptive resampler), beside ffmpeg demuxing and decoding
// the same file in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "transport/srt/codec/smpte302m.h"
#include "transport/srt/receive_stream.h"
#include "transport/srt/srt_send_stream.h"
#include "transport/srt/ts/ts_demuxer.h"

namespace osmivane::srt {
namespace {

namespace fs = std::filesystem;

// Sets both the length of the generated audio and the seconds credited per pass in `x_realtime`,
// so the two stay in step when it changes.
constexpr int kSeconds = 30;

// Joins the messages with nothing between them, because Demux walks the result in fixed 188-byte
// steps from its first byte.
struct Collect final : TsMessageSink {
  void SendMessage(const uint8_t* d, size_t n) override { bytes.insert(bytes.end(), d, d + n); }
  std::vector<uint8_t> bytes;
};

// 30 s of 8 tones as our sender writes them.
const std::vector<uint8_t>& Stream() {
  // Built on the first call and kept for the whole process. Callers fetch it before their timed
  // loops, so tone synthesis and muxing stay out of the figures.
  static const std::vector<uint8_t> stream = [] {
    SrtSendStream s;
    SrtStreamFormat f;
    f.pcm = true;
    f.channels = 8;
    std::string reason;
    s.Configure(f, 48000, reason);
    s.Begin();
    std::vector<float> block(8 * 1920);
    Collect sink;
    for (int b = 0; b < kSeconds * 100; ++b) {
      for (int c = 0; c < 8; ++c) {
        for (int i = 0; i < 480; ++i) {
          // The phase counts frames from the start of the stream, not of the block: block 1 begins
          // at frame 480, so the tones run on without a click at block boundaries.
          block[c * 1920 + i] =
              static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (440 + 110 * c) * (b * 480 + i) / 48000.0));
        }
      }
      s.WriteBlock(block.data(), 1920, 480, sink);
    }
    return sink.bytes;
  }();
  return stream;
}

// Unpacks each PES and does nothing more.
struct UnpackOnly final : TsPesSink {
  void BridgeGap(int64_t) override {}
  void TakePes(TsTrackKind, const uint8_t* p, size_t n, int64_t) override {
    // Every PES overwrites the same buffer, so memory use stays flat however long the stream is.
    frames += UnpackSmpte302m(p, n, planar.data(), 480);
    benchmark::DoNotOptimize(planar[0]);
  }
  std::vector<float> planar = std::vector<float>(8 * 480);
  int64_t frames = 0;
};

void Demux(const std::vector<uint8_t>& ts, TsDemuxer& demuxer, TsPesSink& sink) {
  // A trailing piece shorter than 188 bytes is dropped. A packet without the 0x47 sync byte is
  // skipped whole; the step stays 188, with no search for the next sync byte.
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    if (ts[at] == 0x47) demuxer.ParsePacket(ts.data() + at, sink);
  }
}

double DemuxUnpackSeconds(const std::vector<uint8_t>& ts) {
  const auto t0 = std::chrono::steady_clock::now();
  TsDemuxer demuxer;
  UnpackOnly sink;
  Demux(ts, demuxer, sink);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double DemuxDecodeSeconds(const std::vector<uint8_t>& ts) {
  auto ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  playout.hostRate.store(48000.0);
  ReceiveStream stream(*ring, playout);
  TsDemuxer demuxer;
  // The clock starts after the ring, stream and demuxer exist, so their construction is not
  // counted.
  const auto t0 = std::chrono::steady_clock::now();
  Demux(ts, demuxer, stream);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes totals over all iterations, since kIsRate divides by the benchmark's whole measured time:
// 10 passes of 30 s in 1.5 s give 300 / 1.5 = 200 times real time.
void SetRates(benchmark::State& state, double bytes, double seconds) {
  state.counters["TS_MBps"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_DemuxUnpack302m8Channels(benchmark::State& state) {
  const auto& ts = Stream();
  for (auto _ : state) {
    // A new demuxer for each pass, so no parsing state from the end of the stream meets its
    // beginning when it is replayed.
    TsDemuxer demuxer;
    UnpackOnly sink;
    Demux(ts, demuxer, sink);
  }
  SetRates(state, static_cast<double>(ts.size()) * state.iterations(), double{kSeconds} * state.iterations());
}
BENCHMARK(BM_DemuxUnpack302m8Channels)->Unit(benchmark::kMillisecond);

// The receiver's whole path: into the ring through the resampler at 48 kHz.
void BM_DemuxDecodeToRing302m8Channels(benchmark::State& state) {
  const auto& ts = Stream();
  // The ring and playout state are shared by all passes, while the stream and demuxer start anew
  // in each.
  auto ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  playout.hostRate.store(48000.0);
  for (auto _ : state) {
    ReceiveStream stream(*ring, playout);
    TsDemuxer demuxer;
    Demux(ts, demuxer, stream);
  }
  SetRates(state, static_cast<double>(ts.size()) * state.iterations(), double{kSeconds} * state.iterations());
}
BENCHMARK(BM_DemuxDecodeToRing302m8Channels)->Unit(benchmark::kMillisecond);

// ffmpeg demuxing and decoding the same file to nothing, as a separate
// process in the same run (process start and file reading included), beside
// ours on the same bytes, timed the same way.
void BM_Ffmpeg302m8ChannelsDecodeReference(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/osmivane-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path dir = pattern;
  const auto& ts = Stream();
  {
    // The enclosing block closes the file, flushing it to disk before ffmpeg opens it.
    std::ofstream out(dir / "in.ts", std::ios::binary);
    out.write(reinterpret_cast<const char*>(ts.data()), static_cast<std::streamsize>(ts.size()));
  }
  // If ffmpeg hangs, `timeout` ends it with a nonzero status, which the loop below treats as a
  // failure.
  const std::string command =
      "timeout 120 ffmpeg -hide_banner -nostdin -v fatal -i '" + (dir / "in.ts").string() + "' -f null -";
  double wall = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    ++runs;
  }
  // Comes before the early return so that the folder also goes when no run succeeded.
  fs::remove_all(dir);
  // Without a completed run ffmpeg's rate would be 0, and the ratios below divide by it.
  if (runs == 0) return;
  const double mb = static_cast<double>(ts.size()) / 1e6;
  const double ffmpegMBps = mb * runs / std::max(wall, 1e-9);
  // Our two paths run once each, after the loop, so they add nothing to the benchmark's own
  // reported time.
  const double unpackMBps = mb / std::max(DemuxUnpackSeconds(ts), 1e-9);
  const double decodeMBps = mb / std::max(DemuxDecodeSeconds(ts), 1e-9);
  state.counters["ffmpeg_TS_MBps"] = ffmpegMBps;
  state.counters["ours_unpack_TS_MBps"] = unpackMBps;
  state.counters["ours_to_ring_TS_MBps"] = decodeMBps;
  state.counters["unpack_over_ffmpeg"] = unpackMBps / ffmpegMBps;
  state.counters["to_ring_over_ffmpeg"] = decodeMBps / ffmpegMBps;
}
BENCHMARK(BM_Ffmpeg302m8ChannelsDecodeReference)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace osmivane::srt
