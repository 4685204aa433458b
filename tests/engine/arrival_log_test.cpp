/*
 * Checks that ArrivalLog hands noted positions and times to a reader once and in order. The tests
 * write with Note and drain through TakeAll, whose buffer has room for a full log, so one call
 * empties it up to the given time. Two tests run on one thread; the last puts the writer on its
 * own thread and ties each time to its position, so that a mixed pair shows.
 */
#include "engine/arrival_log.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace osmivane {
namespace {

std::vector<ArrivalLog::Arrival> TakeAll(ArrivalLog& log, int64_t until) {
  std::array<ArrivalLog::Arrival, ArrivalLog::kEntries> out;
  const size_t n = log.Take(until, out);
  return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(ArrivalLog, GivesEachArrivalOnceOldestFirstAndKeepsLaterOnesForTheNextCall) {
  ArrivalLog log;
  log.Note(0, 100);
  log.Note(256, 200);
  log.Note(512, 300);
  const auto first = TakeAll(log, 250);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].before, 0u);
  EXPECT_EQ(first[1].before, 256u);
  EXPECT_EQ(first[1].timeNs, 200);
  const auto second = TakeAll(log, 1000);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].before, 512u);
  EXPECT_TRUE(TakeAll(log, 2000).empty());
}

TEST(ArrivalLog, AReaderFarBehindLosesTheOldestAndSkipForgetsTheRest) {
  ArrivalLog log;
  // The extra 5 makes the last lap end partway through the log. The oldest entry left is then
  // number noted - kEntries.
  const uint64_t noted = ArrivalLog::kEntries * 3 + 5;
  for (uint64_t i = 0; i < noted; ++i) log.Note(i * 10, static_cast<int64_t>(i));
  const auto taken = TakeAll(log, INT64_MAX);
  ASSERT_EQ(taken.size(), ArrivalLog::kEntries);
  EXPECT_EQ(taken.front().before, (noted - ArrivalLog::kEntries) * 10);
  EXPECT_EQ(taken.back().before, (noted - 1) * 10);
  log.Note(1, 1);
  log.Skip();
  EXPECT_TRUE(TakeAll(log, INT64_MAX).empty());
}

// A writer noting as fast as it can over a reader that falls behind: every
// arrival given is one the writer noted whole (its position and time belong
// together), in order. Run under ThreadSanitizer.
TEST(ArrivalLog, AConcurrentReaderNeverGetsATornArrival) {
  ArrivalLog log;
  constexpr uint64_t kTotal = 1u << 20;
  std::atomic<bool> ready{false}, done{false};
  std::thread writer([&] {
    while (!ready.load()) std::this_thread::yield();
    for (uint64_t i = 1; i <= kTotal; ++i) log.Note(i * 7, static_cast<int64_t>(i));
    done = true;
  });
  uint64_t given = 0, torn = 0, outOfOrder = 0;
  int64_t last = 0;
  auto take = [&] {
    for (const ArrivalLog::Arrival& a : TakeAll(log, INT64_MAX)) {
      ++given;
      // The writer notes position 7i at time i, so a pair taken from two different notes breaks
      // this product.
      if (a.before != static_cast<uint64_t>(a.timeNs) * 7) ++torn;
      if (a.timeNs <= last) ++outOfOrder;
      last = a.timeNs;
    }
  };
  ready = true;
  while (!done.load()) take();
  writer.join();
  // Picks up what was noted after the loop's last take; the join guarantees that the writer has
  // finished.
  take();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(outOfOrder, 0u);
  EXPECT_GT(given, 0u);
}

}  // namespace
}  // namespace osmivane
