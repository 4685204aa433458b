#pragma once
// PacingTimer: the 2 ms wake-up of the paced transport threads (both senders'
// workers). On this platform the high-resolution waitable timer is an
// absolute-time sleep on the monotonic clock: each wait ends at the previous
// deadline plus the period, so the time spent working between waits does not
// stretch the period, and a thread that fell more than a period behind skips
// the periods it missed instead of racing to catch up, keeping to its grid.
// It never busy-waits.
//
// Threads: one object per thread, used by that thread only.

#include <cstdint>
#include <ctime>

namespace osmivane::srt {

// Seconds on the monotonic clock, from an arbitrary origin.
double MonotonicSeconds();

class PacingTimer {
 public:
  static constexpr int64_t kDefaultPeriodNs = 2'000'000;

  explicit PacingTimer(int64_t periodNs = kDefaultPeriodNs);
  // Sleeps until the next deadline (at once when it has passed).
  void Wait();
  // The deadline the last Wait slept until, in nanoseconds on the monotonic clock.
  int64_t DeadlineNs() const;

 private:
  int64_t mPeriodNs;
  timespec mDeadline{};
};

// The nearest this platform has to an above-normal thread priority: a nice
// value a little below the process's, which an unprivileged process may not
// be allowed to take; then the thread keeps its priority. Returns whether it
// was raised. Call on the thread itself.
bool RaiseThreadPriority();

}  // namespace osmivane::srt
