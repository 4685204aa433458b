#include "tools/host/stop_signal.h"

#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace osmivane::host {
namespace {

std::atomic<bool> gStopSignalled{false};

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

// The two signals are blocked in the main thread before any other thread
// exists, so every thread the host or the plug-in starts inherits the block,
// and one thread of our own takes them with sigwait. A signal therefore never
// lands on a plug-in or library thread that sits in a long call, and nothing
// runs in signal context.
void InstallStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) gStopSignalled.store(true);
    }
  }).detach();
}

bool StopSignalled() { return gStopSignalled.load(); }

}  // namespace osmivane::host
