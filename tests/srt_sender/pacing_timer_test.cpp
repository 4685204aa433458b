#include "transport/srt/pacing_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace osmivane::srt {
namespace {

// A thread that falls behind (here it sleeps through several periods) goes
// on at deadlines on its old grid: the senders' blocks keep leaving at the
// same points of the period, so a receiver's view of their arrivals does
// not move after one late wake.
TEST(PacingTimer, AThreadThatFellBehindKeepsToItsGrid) {
  constexpr int64_t kPeriod = 2'000'000;
  PacingTimer timer(kPeriod);
  timer.Wait();
  const int64_t first = timer.DeadlineNs();
  for (auto late : {std::chrono::microseconds(7300), std::chrono::microseconds(2100), std::chrono::microseconds(15900)}) {
    std::this_thread::sleep_for(late);
    timer.Wait();
    EXPECT_EQ((timer.DeadlineNs() - first) % kPeriod, 0) << "after " << late.count() << " us late";
    timer.Wait();
    EXPECT_EQ((timer.DeadlineNs() - first) % kPeriod, 0);
  }
}

}  // namespace
}  // namespace osmivane::srt
