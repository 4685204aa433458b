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
#include <cstddef>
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
  void Note(uint64_t before, int64_t timeNs);

  // ---- reader side. Never allocates, never blocks.

  // Copies into `out`, oldest first, every arrival noted at or before
  // untilNs that it has not given yet, and returns how many; later ones wait
  // for the next call.
  size_t Take(int64_t untilNs, std::array<Arrival, kEntries>& out);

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
