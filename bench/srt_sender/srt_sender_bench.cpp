// The SRT sender's cost and delay, with a receiver in this process on
// 127.0.0.1 and a feeder that plays the host's audio thread (480-frame
// blocks every 10 ms at 48 kHz).
// - BM_SrtSenderThreadCpu: CPU time of the sender's worker per second of
//   sending, AAC stereo and SMPTE 302M with 8 channels, from the scheduler's
//   own account of the thread.
// - BM_SrtTapToLibsrt: how long after a block entered the tap its stream
//   message arrives at the receiver, which takes messages as they arrive
//   (no SRT latency on its side): the send buffer's 40 ms, the wait for the
//   clock's 10 ms block and the worker's 2 ms wake-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/thread_cpu.h"
#include "tests/srt_sender/srt_peer.h"
#include "transport/srt/pacing_timer.h"
#include "transport/srt/srt_sender.h"
#include "transport/srt/srt_startup_guard.h"

namespace {

using namespace osmivane;
using namespace osmivane::srt;
using Clock = std::chrono::steady_clock;

constexpr int kBlock = 480;

using bench::CpuNs;
using bench::TaskNamed;

// A sender calling a receiver in this process, fed in real time by a thread
// of its own; `sample(frame, channel)` gives the track.
class SendingRig {
 public:
  template <typename Sample>
  SendingRig(SrtCodec codec, int channels, bool deliverOnArrival, Sample sample)
      : mPort(osmivane::srt::test::FreeUdpPort()), mReceiver(mPort, "", "", deliverOnArrival) {
    SrtSettings s;
    s.host = "127.0.0.1";
    s.port = mPort;
    s.codec = codec;
    s.latency = 40;
    writeTimes.resize(100 * 60 * 2);
    // The host plays before the sender starts, so the sender knows the
    // track's channels from its first pass.
    mFeeder = std::thread([this, channels, sample] { Feed(channels, sample); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sender.SetRate(48000);
    sender.Start(s);
    accepted = mReceiver.Accept(std::chrono::seconds(5));
    const bool blocking = true;
    if (accepted) srt_setsockflag(mReceiver.client, SRTO_RCVSYN, &blocking, 1);
  }
  ~SendingRig() {
    stop.store(true);
    mFeeder.join();
    sender.Stop();
  }
  // One message, blocking for at most a second; its size (0 when none came).
  int Receive(uint8_t* buffer) {
    const int n = srt_recvmsg(mReceiver.client, reinterpret_cast<char*>(buffer), 1500);
    return n > 0 ? n : 0;
  }

  SrtStartupGuard library;
  SrtSender sender;
  bool accepted = false;
  std::atomic<bool> stop{false};
  std::vector<int64_t> writeTimes;  // steady-clock ns at which block b entered the tap
  std::atomic<size_t> blocksWritten{0};

 private:
  template <typename Sample>
  void Feed(int channels, Sample sample) {
    std::vector<double> planar(static_cast<size_t>(channels) * kBlock);
    std::vector<const double*> inputs(channels);
    for (int c = 0; c < channels; ++c) inputs[c] = &planar[static_cast<size_t>(c) * kBlock];
    auto next = Clock::now();
    for (size_t b = 0; !stop.load() && b < writeTimes.size(); ++b) {
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < kBlock; ++i) planar[c * kBlock + i] = sample(b * kBlock + i, c);
      writeTimes[b] = Clock::now().time_since_epoch().count();
      sender.Tap().Write(inputs.data(), channels, kBlock, 1.0f);
      blocksWritten.store(b + 1);
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }

  int mPort;
  osmivane::srt::test::PeerListener mReceiver;
  std::thread mFeeder;
};

void BM_SrtSenderThreadCpu(benchmark::State& state) {
  const auto codec = static_cast<SrtCodec>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  SendingRig rig(codec, channels, false, [](size_t n, int c) { return 0.5 * std::sin(0.1305 * n + c); });
  if (!rig.accepted) {
    state.SkipWithError("the sender did not connect");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<size_t> bytes{0};
  std::thread reader([&] {
    uint8_t m[1500];
    while (!stop.load()) bytes += rig.Receive(m);
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));  // connected, prefill done
  const int worker = TaskNamed("srt sender");
  double msPerSecond = 0, kbps = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = CpuNs(worker);
    const size_t bytesStart = bytes.load();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    msPerSecond = (CpuNs(worker) - cpuStart) / 1e6 / wall;
    kbps = static_cast<double>(bytes.load() - bytesStart) * 8 / 1000 / wall;
  }
  state.counters["worker_cpu_ms_per_s"] = msPerSecond;
  state.counters["worker_cpu_percent"] = msPerSecond / 10.0;
  state.counters["stream_kbps"] = kbps;
  state.counters["dropouts"] = rig.sender.Dropouts();
  stop.store(true);
  reader.join();
}
BENCHMARK(BM_SrtSenderThreadCpu)
    ->ArgNames({"pcm", "channels"})
    ->Args({kSrtAac, 2})
    ->Args({kSrtPcm, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

uint32_t Reversed(uint8_t b) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
  return r;
}

// Frame number carried by the first sample of the 302M PES that begins in
// this packet, or -1 when none begins here. The feeder's channel 0 is the
// frame number (below 2^22) over 2^23, which 302M carries exactly.
int64_t FirstFrameOfPes(const uint8_t* p) {
  const int pid = ((p[1] & 0x1F) << 8) | p[2];
  if (p[0] != 0x47 || pid != 0x100 || (p[1] & 0x40) == 0) return -1;
  size_t at = 4 + ((p[3] & 0x20) ? 1 + p[4] : 0);
  at += 14 + 4;  // PES header, 302M header
  if (at + 3 > 188) return -1;
  return Reversed(p[at]) | (Reversed(p[at + 1]) << 8) | (Reversed(p[at + 2]) << 16);
}

void BM_SrtTapToLibsrt(benchmark::State& state) {
  constexpr size_t kWrap = size_t{1} << 22;
  SendingRig rig(kSrtPcm, 2, true, [](size_t n, int) { return static_cast<double>(n % kWrap) / 8388608.0; });
  if (!rig.accepted) {
    state.SkipWithError("the sender did not connect");
    return;
  }
  std::vector<double> delays;
  for (auto _ : state) {
    const auto end = Clock::now() + std::chrono::seconds(4);
    uint8_t m[1500];
    while (Clock::now() < end) {
      const int n = rig.Receive(m);
      const int64_t now = Clock::now().time_since_epoch().count();
      for (int at = 0; at + 188 <= n; at += 188) {
        const int64_t first = FirstFrameOfPes(m + at);
        if (first <= 0) continue;  // none here, or the prefill's silence
        // The PES could leave only once its last frame was in the tap.
        const size_t block = static_cast<size_t>(first + kBlock - 1) / kBlock;
        if (block < rig.blocksWritten.load()) delays.push_back(static_cast<double>(now - rig.writeTimes[block]) / 1e6);
      }
    }
  }
  if (delays.empty()) {
    state.SkipWithError("no audio arrived");
    return;
  }
  std::sort(delays.begin(), delays.end());
  double mean = 0;
  for (double d : delays) mean += d;
  state.counters["tap_to_libsrt_mean_ms"] = mean / static_cast<double>(delays.size());
  state.counters["tap_to_libsrt_p99_ms"] = delays[delays.size() * 99 / 100];
  state.counters["tap_to_libsrt_max_ms"] = delays.back();
  state.counters["send_buffer_ms"] = 40;
  state.counters["blocks"] = static_cast<double>(delays.size());
}
BENCHMARK(BM_SrtTapToLibsrt)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
