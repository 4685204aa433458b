#pragma once
// ArrivalLog: when each block reached a ring, noted by the ring's writer for
// its reader.
//
// The receive playout reads its ring once per host block, so the fill it sees
// moves in steps of a block (5.3 ms at 256 frames). Where between two of its
// reads a burst landed is lost in that step, and as the sender's and the
// host's phases slide past each other the lowest fill it sees flips by a
// whole block, which the drift controller would play as a pitch step. With
// the time of each arrival, the reader can tell how far its own clock had
// run when the fill rose, and so what the fill stood at just before.
//
// One writer and one reader, those of the ring; no lock, and the writer
// never waits: a reader more than kEntries arrivals behind loses the oldest.
// Ordering argument, as for the ring's samples:
// - The writer stores mNext = i + 1 before entry i's fields, with a release
//   fence between, and publishes mCount = i + 1 with release after them.
// - The reader loads mCount with acquire, reads the entries below it, then,
//   after an acquire fence, loads mNext: an entry the writer had begun to
//   overwrite (mNext - i > kEntries) is thrown away, never used torn.
// Every field is a relaxed atomic, so a concurrent overwrite is a
// well-defined value rather than a data race.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace osmivane {

class ArrivalLog {
 public:
  static constexpr uint64_t kEntries = 64;

  struct Arrival {
    uint64_t before;  // the ring's write position before the block
    int64_t timeNs;   // steady clock, nanoseconds
  };

  // The clock both sides use.
  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // ---- writer side. Never allocates, never blocks.
  void Note(uint64_t before, int64_t timeNs) {
    const uint64_t i = mCount.load(std::memory_order_relaxed);
    mNext.store(i + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    const size_t slot = static_cast<size_t>(i % kEntries);
    mBefore[slot].store(before, std::memory_order_relaxed);
    mTime[slot].store(timeNs, std::memory_order_relaxed);
    mCount.store(i + 1, std::memory_order_release);
  }

  // ---- reader side. Never allocates, never blocks.

  // Gives f every arrival noted at or before untilNs that it has not given
  // yet, oldest first; later ones wait for the next call.
  template <class F>
  void Take(int64_t untilNs, F&& f) {
    const uint64_t count = mCount.load(std::memory_order_acquire);
    if (count - mTaken > kEntries) mTaken = count - kEntries;
    std::array<Arrival, kEntries> read;
    const uint64_t first = mTaken;
    uint64_t n = 0;
    for (; first + n < count; ++n) {
      const size_t slot = static_cast<size_t>((first + n) % kEntries);
      read[n] = {mBefore[slot].load(std::memory_order_relaxed), mTime[slot].load(std::memory_order_relaxed)};
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint64_t next = mNext.load(std::memory_order_relaxed);
    for (uint64_t k = 0; k < n; ++k) {
      const uint64_t i = first + k;
      if (next - i > kEntries) {  // being overwritten: gone
        mTaken = i + 1;
        continue;
      }
      if (read[k].timeNs > untilNs) break;
      f(read[k]);
      mTaken = i + 1;
    }
  }

  // Whether an arrival waits to be taken (reader side).
  bool Pending() const { return mCount.load(std::memory_order_acquire) != mTaken; }

  // Forgets everything noted so far (reader side).
  void Skip() { mTaken = mCount.load(std::memory_order_acquire); }

 private:
  std::array<std::atomic<uint64_t>, kEntries> mBefore{};
  std::array<std::atomic<int64_t>, kEntries> mTime{};
  alignas(64) std::atomic<uint64_t> mCount{0};
  std::atomic<uint64_t> mNext{0};
  alignas(64) uint64_t mTaken = 0;  // reader only
};

}  // namespace osmivane
