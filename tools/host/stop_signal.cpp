#include "tools/host/stop_signal.h"

#include <atomic>
#include <csignal>

namespace osmivane::host {
namespace {

std::atomic<bool> gStopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnStopSignal(int) { gStopSignalled.store(true); }

}  // namespace

void InstallStopSignals() {
  struct sigaction action{};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() { return gStopSignalled.load(); }

}  // namespace osmivane::host
