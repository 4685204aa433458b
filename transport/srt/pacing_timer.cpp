#include "transport/srt/pacing_timer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace osmivane::srt {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
// How far above normal: Windows' above-normal is one step of its seven.
constexpr int kRaisedNiceSteps = 5;

int64_t ToNs(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

timespec FromNs(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  t.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return t;
}

int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return ToNs(now);
}

}  // namespace

double MonotonicSeconds() { return static_cast<double>(NowNs()) / static_cast<double>(kNsPerSecond); }

PacingTimer::PacingTimer(int64_t periodNs) : mPeriodNs(periodNs > 0 ? periodNs : kDefaultPeriodNs) {
  mDeadline = FromNs(NowNs());
}

void PacingTimer::Wait() {
  const int64_t now = NowNs();
  int64_t next = ToNs(mDeadline) + mPeriodNs;
  // Fell behind: the periods missed are skipped, so no burst of short waits
  // follows, but on the same grid. Starting afresh from now would shift every
  // later wake, and with them the instants the senders' blocks leave at: a
  // receiver sees its sender's arrivals move for good.
  if (next < now - mPeriodNs) next += (now - next) / mPeriodNs * mPeriodNs;
  mDeadline = FromNs(next);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &mDeadline, nullptr) == EINTR) {
  }
}

int64_t PacingTimer::DeadlineNs() const { return ToNs(mDeadline); }

bool RaiseThreadPriority() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  // -1 is also a valid nice value; only errno tells it from a failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (current == -1 && errno != 0) return false;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), current - kRaisedNiceSteps) == 0;
}

}  // namespace osmivane::srt
