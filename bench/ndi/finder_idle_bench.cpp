// The NDI finder's worker must never spin: while nothing changes it waits in
// the runtime's find_wait_for_sources. This measures the worker thread's CPU
// share over a few idle seconds, with no sources and with several, as a
// percentage of one core (the target is under 1 %).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "platform/ndi/ndi_standin_control.h"
#include "transport/ndi/ndi_finder.h"
#include "transport/ndi/ndi_runtime.h"

namespace {

using namespace osmivane::ndi;

std::set<int> Tasks() {
  std::set<int> tids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    tids.insert(std::stoi(entry.path().filename().string()));
  return tids;
}

// Nanoseconds a thread has run, from the scheduler's own account.
double CpuNs(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns;
}

void BM_FinderIdleCpu(benchmark::State& state) {
  const int sources = int(state.range(0));
  char folder[] = "/tmp/osmivane-ndi-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv(OSMIVANE_NDI_ENV_REGISTRY, folder, 1);
  setenv(OSMIVANE_NDI_ENV_MACHINE, "BENCH", 1);
  const NdiApi* api = NdiRuntime::Instance().api;
  if (api == nullptr) {
    state.SkipWithError(NdiRuntime::Instance().error.c_str());
    return;
  }
  NdiRuntimeLease runtime;
  std::vector<NdiSendInstance*> senders;
  for (int i = 0; i < sources; ++i) {
    std::string name = "source " + std::to_string(i);
    NdiSendSettings settings{name.c_str(), nullptr, false, false};
    senders.push_back(api->send_create(&settings));
  }
  double share = 0;
  for (auto _ : state) {
    std::set<int> before = Tasks();
    NdiFinderLease lease;
    std::set<int> after = Tasks();
    int worker = -1;
    for (int tid : after)
      if (!before.count(tid)) worker = tid;
    std::this_thread::sleep_for(std::chrono::seconds(3));  // past settling: from here on nothing changes
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CpuNs(worker);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpu = CpuNs(worker) - cpuStart;
    double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    share = 100.0 * cpu / wall;
  }
  state.counters["finder_cpu_percent"] = share;
  for (NdiSendInstance* sender : senders)
    if (sender != nullptr) api->send_destroy(sender);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FinderIdleCpu)->Arg(0)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
