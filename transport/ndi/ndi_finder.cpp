#include "transport/ndi/ndi_finder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "transport/ndi/ndi_runtime.h"

namespace osmivane::ndi {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettleTime = std::chrono::milliseconds(2500);
constexpr auto kIdleStep = std::chrono::milliseconds(100);
constexpr uint32_t kWaitMs = 100;

std::vector<std::string> CopyNames(const NdiSourceDescriptor* sources, uint32_t count) {
  std::vector<std::string> names;
  if (sources == nullptr) return names;
  names.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (sources[i].name != nullptr) names.emplace_back(sources[i].name);
  }
  std::sort(names.begin(), names.end());  // std::string compares bytes; a prefix sorts first
  return names;
}

}  // namespace

NdiFinder& NdiFinder::Instance() {
  // Leaked on purpose: no static destructor may run under a live worker.
  static NdiFinder* finder = new NdiFinder;
  return *finder;
}

std::vector<std::string> NdiFinder::Sources() const {
  std::lock_guard lock(mPublishedMutex);
  return mNames;
}

bool NdiFinder::Contains(const std::string& name) const {
  std::lock_guard lock(mPublishedMutex);
  return std::binary_search(mNames.begin(), mNames.end(), name);
}

bool NdiFinder::IsSettled() const {
  std::lock_guard lock(mPublishedMutex);
  return mSettled;
}

void NdiFinder::Publish(std::vector<std::string> names, bool settled) {
  std::lock_guard lock(mPublishedMutex);
  mNames.swap(names);
  mSettled = settled;
}

void NdiFinder::AddUser() {
  std::lock_guard lock(mControlMutex);
  mUsers += 1;
  // A worker the system refused to start is tried again by the next lease;
  // meanwhile the list stays empty and unsettled.
  if (!mThread.Running()) mThread.Start([this] { Run(); });
}

void NdiFinder::RemoveUser() {
  std::lock_guard lock(mControlMutex);
  mUsers -= 1;
  if (mUsers <= 0) mThread.Stop();
}

void NdiFinder::IdleUntilStopped() {
  Publish({}, true);
  while (mThread.Running()) std::this_thread::sleep_for(kIdleStep);
  Publish({}, false);
}

void NdiFinder::Run() {
  const NdiRuntime& runtime = NdiRuntime::Instance();
  if (runtime.api == nullptr) {
    IdleUntilStopped();
    return;
  }
  const NdiApi& api = *runtime.api;
  NdiRuntimeLease lease;
  NdiFindSettings settings{true, nullptr, nullptr};
  // A runtime whose re-initialise failed is not called; the finder idles as
  // when it cannot be made, and the next lease tries to initialise again.
  NdiFindInstance* finder = lease.Ready() ? api.find_create_v2(&settings) : nullptr;
  if (finder == nullptr) {
    IdleUntilStopped();
    return;
  }
  const Clock::time_point start = Clock::now();
  bool first = true;
  bool lastSettled = false;
  while (mThread.Running()) {
    bool changed = api.find_wait_for_sources(finder, kWaitMs);
    bool settled = Clock::now() - start >= kSettleTime;
    if (!changed && !first && settled == lastSettled) continue;
    first = false;
    lastSettled = settled;
    uint32_t count = 0;
    const NdiSourceDescriptor* sources = api.find_get_current_sources(finder, &count);
    Publish(CopyNames(sources, count), settled);
  }
  api.find_destroy(finder);
  Publish({}, false);
}

NdiFinderLease::NdiFinderLease() { NdiFinder::Instance().AddUser(); }
NdiFinderLease::~NdiFinderLease() { NdiFinder::Instance().RemoveUser(); }

}  // namespace osmivane::ndi
