/*
 * Take first copies all waiting entries, then packs those intact and due to the front of the same
 * array, which works because given never passes k.
 */
#include "engine/arrival_log.h"

namespace osmivane {

void ArrivalLog::Note(uint64_t before, int64_t timeNs) {
  const uint64_t i = mCount.load(std::memory_order_relaxed);
  mNext.store(i + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  const size_t slot = static_cast<size_t>(i % kEntries);
  mBefore[slot].store(before, std::memory_order_relaxed);
  mTime[slot].store(timeNs, std::memory_order_relaxed);
  mCount.store(i + 1, std::memory_order_release);
}

size_t ArrivalLog::Take(int64_t untilNs, std::array<Arrival, kEntries>& out) {
  const uint64_t count = mCount.load(std::memory_order_acquire);
  // With count 100 and mTaken 10, reading resumes at 36, the oldest entry left.
  if (count - mTaken > kEntries) mTaken = count - kEntries;
  const uint64_t first = mTaken;
  const uint64_t n = count - first;
  for (uint64_t k = 0; k < n; ++k) {
    const size_t slot = static_cast<size_t>((first + k) % kEntries);
    out[k] = {mBefore[slot].load(std::memory_order_relaxed), mTime[slot].load(std::memory_order_relaxed)};
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint64_t next = mNext.load(std::memory_order_relaxed);
  size_t given = 0;
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t i = first + k;
    // If next is 101, entry 36 is 65 behind: entry 100 is taking its slot.
    if (next - i > kEntries) {  // being overwritten: gone
      mTaken = i + 1;
      continue;
    }
    // mTaken stays here, so this entry and those after it wait.
    if (out[k].timeNs > untilNs) break;
    out[given++] = out[k];
    mTaken = i + 1;
  }
  return given;
}

}  // namespace osmivane
