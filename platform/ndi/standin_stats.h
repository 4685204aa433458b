#pragma once
// Counters of the stand-in runtime; every field is a relaxed atomic, each
// written by whichever thread does the counted thing.

#include <atomic>
#include <cstdint>

namespace osmivane::ndi_standin {

struct Stats {
  std::atomic<int64_t> loads{0};
  std::atomic<int64_t> initializeCalls{0};
  std::atomic<int64_t> destroyCalls{0};
  std::atomic<int64_t> liveInstances{0};
  std::atomic<int64_t> framesSent{0};
  std::atomic<int64_t> framesDelivered{0};
  std::atomic<int64_t> framesDropped{0};
  std::atomic<int64_t> framesCaptured{0};
  std::atomic<int64_t> framesFreed{0};
  std::atomic<int64_t> protocolErrors{0};
  std::atomic<int64_t> misuse{0};

  static Stats& Instance() {
    static Stats* stats = new Stats;  // leaked on purpose, like every singleton of the runtime
    return *stats;
  }
};

inline void Count(std::atomic<int64_t>& counter, int64_t n = 1) { counter.fetch_add(n, std::memory_order_relaxed); }

}  // namespace osmivane::ndi_standin
