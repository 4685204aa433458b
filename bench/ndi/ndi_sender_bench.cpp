// The NDI sender's cost and the steadiness of its pacing.
// - BM_NdiSenderThreadCpu: CPU time of the sender's worker per second of
//   sending stereo at 48 kHz (a feeder plays the host's audio thread in
//   512-frame blocks; one receiver in this process keeps the source busy),
//   from the scheduler's own account of the thread.
// - BM_PacingWakeupJitter: how late the 2 ms wake-up of the paced threads
//   comes after its deadline, beside a plain relative 2 ms sleep measured
//   the same way in the same run (its lateness also adds up into drift).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "bench/support/thread_cpu.h"
#include "platform/ndi/ndi_standin_control.h"
#include "transport/ndi/ndi_runtime.h"
#include "transport/ndi/ndi_sender.h"
#include "transport/srt/pacing_timer.h"

namespace {

using namespace osmivane;
using Clock = std::chrono::steady_clock;

using bench::CpuNs;
using bench::TaskNamed;

void BM_NdiSenderThreadCpu(benchmark::State& state) {
  char folder[] = "/tmp/osmivane-ndi-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv(OSMIVANE_NDI_ENV_REGISTRY, folder, 1);
  setenv(OSMIVANE_NDI_ENV_MACHINE, "BENCH", 1);
  const NdiApi* api = ndi::NdiRuntime::Instance().api;
  if (api == nullptr) {
    state.SkipWithError(ndi::NdiRuntime::Instance().error.c_str());
    return;
  }
  ndi::NdiRuntimeLease runtime;
  ndi::NdiSender sender;
  sender.SetRate(48000);
  sender.Start("bench");
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    std::vector<double> channel(512, 0.25);
    const double* inputs[2] = {channel.data(), channel.data()};
    auto next = Clock::now();
    while (!stop.load()) {
      sender.Tap().Write(inputs, 2, 512, 1.0f);
      next += std::chrono::microseconds(512 * 1000000LL / 48000);
      std::this_thread::sleep_until(next);
    }
  });
  NdiRecvSettingsV3 settings{{"BENCH (bench)", nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly, false,
                             "bench"};
  NdiRecvInstance* receiver = api->recv_create_v3(&settings);
  std::thread reader([&] {
    while (!stop.load()) {
      NdiAudioFrameV3 frame{};
      if (api->recv_capture_v3(receiver, nullptr, &frame, nullptr, 50) == kNdiFrameAudio)
        api->recv_free_audio_v3(receiver, &frame);
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));  // source made, receiver connected, prefill done
  const int worker = TaskNamed("ndi sender");
  double msPerSecond = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpuStart = CpuNs(worker);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu = CpuNs(worker) - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    msPerSecond = cpu / 1e6 / wall;
  }
  state.counters["worker_cpu_ms_per_s"] = msPerSecond;
  state.counters["worker_cpu_percent"] = msPerSecond / 10.0;
  state.counters["receivers"] = sender.Receivers();
  state.counters["dropouts"] = sender.Dropouts();
  stop.store(true);
  feeder.join();
  reader.join();
  sender.Stop();
  api->recv_destroy(receiver);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NdiSenderThreadCpu)->Iterations(1)->Unit(benchmark::kSecond);

struct Lateness {
  double meanUs = 0, p99Us = 0, maxUs = 0;
};

Lateness Summarise(std::vector<double> late) {
  Lateness l;
  for (double v : late) l.meanUs += v;
  l.meanUs /= static_cast<double>(late.size());
  std::sort(late.begin(), late.end());
  l.p99Us = late[late.size() * 99 / 100];
  l.maxUs = late.back();
  return l;
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void BM_PacingWakeupJitter(benchmark::State& state) {
  constexpr int kWakeups = 1000;
  const bool raised = srt::RaiseThreadPriority();
  std::vector<double> timerLate, sleepLate;
  timerLate.reserve(kWakeups);
  sleepLate.reserve(kWakeups);
  for (auto _ : state) {
    // The timer: how long after its deadline each wait returns.
    srt::PacingTimer pacing;
    for (int k = 0; k < kWakeups; ++k) {
      pacing.Wait();
      timerLate.push_back(static_cast<double>(NowNs() - pacing.DeadlineNs()) / 1000.0);
    }
    // A relative 2 ms sleep: how much longer than 2 ms each one takes (a
    // relative sleep also adds its lateness up, the timer does not).
    for (int k = 0; k < kWakeups; ++k) {
      const int64_t before = NowNs();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      sleepLate.push_back(static_cast<double>(NowNs() - before - 2000000) / 1000.0);
    }
  }
  const Lateness timer = Summarise(timerLate), sleep = Summarise(sleepLate);
  state.counters["timer_late_mean_us"] = timer.meanUs;
  state.counters["timer_late_p99_us"] = timer.p99Us;
  state.counters["timer_late_max_us"] = timer.maxUs;
  state.counters["relative_sleep_late_mean_us"] = sleep.meanUs;
  state.counters["relative_sleep_late_p99_us"] = sleep.p99Us;
  state.counters["priority_raised"] = raised ? 1 : 0;
}
BENCHMARK(BM_PacingWakeupJitter)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
