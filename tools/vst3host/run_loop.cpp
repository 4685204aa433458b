/*
 * Runs a poll-based loop on one thread. Each pass waits on the wake eventfd, the registered fds
 * and the nearest due time, then runs queued tasks, ready fd handlers and due timers, in that
 * order. Callbacks can change the registrations while a pass is under way, so dispatch works from
 * ids and looks each one up again just before its call. Every entry in the lists holds one
 * reference to its handler, given back when the entry is removed.
 */
#include "tools/vst3host/run_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace osmivane::host {

// Built once by a lambda called on the spot. The entries are captureless lambdas, so they convert
// to plain function pointers; FaceT::Of turns the interface pointer back into the RunLoop.
const v3_run_loop_cpp RunLoop::kTable = [] {
  v3_run_loop_cpp t{};
  FaceT::FillUnknown(t);
  t.loop.register_event_handler = [](void* self, v3_event_handler** h, int fd) {
    return FaceT::Of(self)->RegisterHandler(h, fd);
  };
  t.loop.unregister_event_handler = [](void* self, v3_event_handler** h) {
    return FaceT::Of(self)->UnregisterHandler(h);
  };
  t.loop.register_timer = [](void* self, v3_timer_handler** h, uint64_t ms) {
    return FaceT::Of(self)->RegisterTimer(h, ms);
  };
  t.loop.unregister_timer = [](void* self, v3_timer_handler** h) { return FaceT::Of(self)->UnregisterTimer(h); };
  return t;
}();

// EFD_NONBLOCK makes a read of a zero counter return at once instead of hanging the loop.
RunLoop::RunLoop() : mWakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Handlers are released while the wake fd is still open, so release code that calls back into the
// loop finds it working.
RunLoop::~RunLoop() {
  ReleaseAll();
  if (mWakeFd >= 0) ::close(mWakeFd);
}

// Both ids give the same pointer. An unknown id clears *out, so the caller is not left with a
// stale pointer.
v3_result RunLoop::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_run_loop_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

v3_result RunLoop::RegisterTimer(v3_timer_handler** handler, uint64_t ms) {
  // A zero interval would make the timer due on every pass, and the loop would never sleep.
  if (handler == nullptr || ms == 0) return V3_INVALID_ARG;
  vst3abi::AddRef(handler);
  std::lock_guard<std::mutex> lock(mMutex);
  const auto interval = std::chrono::milliseconds(ms);
  // The first tick comes one full interval after registration, not at once.
  mTimers.push_back(Timer{mNextId++, handler, interval, Clock::now() + interval});
  return V3_OK;
}

// Removes every entry of this handler, since it may have been registered more than once; gone
// lists it once per entry, to match the references taken.
v3_result RunLoop::UnregisterTimer(v3_timer_handler** handler) {
  std::vector<v3_timer_handler**> gone;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mTimers.begin(); it != mTimers.end();) {
      if (it->handler == handler) {
        gone.push_back(it->handler);
        it = mTimers.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Released after the lock is dropped: a last release may run a destructor that calls back into
  // the loop, and mMutex is not recursive.
  for (auto* h : gone) vst3abi::Release(h);
  return gone.empty() ? V3_INVALID_ARG : V3_OK;
}

v3_result RunLoop::RegisterHandler(v3_event_handler** handler, int fd) {
  if (handler == nullptr || fd < 0) return V3_INVALID_ARG;
  vst3abi::AddRef(handler);
  std::lock_guard<std::mutex> lock(mMutex);
  mHandlers.push_back(FdHandler{mNextId++, handler, fd});
  return V3_OK;
}

// A handler registered for several fds loses all of them in one call.
v3_result RunLoop::UnregisterHandler(v3_event_handler** handler) {
  std::vector<v3_event_handler**> gone;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mHandlers.begin(); it != mHandlers.end();) {
      if (it->handler == handler) {
        gone.push_back(it->handler);
        it = mHandlers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto* h : gone) vst3abi::Release(h);
  return gone.empty() ? V3_INVALID_ARG : V3_OK;
}

size_t RunLoop::ReleaseAll() {
  std::vector<Timer> timers;
  std::vector<FdHandler> handlers;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Swapping empties the lists first, so a handler that unregisters itself during its release
    // finds no entry and is not released twice.
    timers.swap(mTimers);
    handlers.swap(mHandlers);
  }
  for (auto& t : timers) vst3abi::Release(t.handler);
  for (auto& h : handlers) vst3abi::Release(h.handler);
  return timers.size() + handlers.size();
}

// The flag is set before the write, so the pass that the write wakes sees it. A stop asked for
// while no loop runs is kept and ends the next run once its tasks are done.
void RunLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopRequested = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof one);
}

void RunLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTasks.push_back(std::move(task));
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof one);
}

uint64_t RunLoop::TimerCallbacks() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mTimerCallbacks;
}
size_t RunLoop::TimerCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mTimers.size();
}
size_t RunLoop::HandlerCount() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mHandlers.size();
}

void RunLoop::Run() { RunFor(Clock::duration::max()); }

void RunLoop::RunFor(Clock::duration duration) {
  const auto now = Clock::now();
  // Adding a huge duration to now would overflow, so it is compared with the room left and capped.
  // Run relies on this to get a deadline that is never reached.
  const auto deadline = duration > Clock::time_point::max() - now ? Clock::time_point::max() : now + duration;
  // The deadline is tested at the end of a pass, so even a zero duration gives one full pass.
  while (Iterate(deadline)) {
  }
}

void RunLoop::FireDueTimers() {
  // Fire from a snapshot of ids: a callback may unregister any timer.
  std::vector<uint64_t> due;
  const auto now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const Timer& t : mTimers) {
      if (t.due <= now) due.push_back(t.id);
    }
  }
  for (uint64_t id : due) {
    v3_timer_handler** handler = nullptr;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      auto it = std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; });
      // An earlier callback in this round removed the timer.
      if (it == mTimers.end()) continue;
      handler = it->handler;
      // Stepping from the old due time keeps the rhythm: with interval 10 and due 100, a pass at
      // 103 sets 110. A pass at 125 finds 110 already past and sets 135.
      it->due += it->interval;
      if (it->due <= now) it->due = now + it->interval;  // late: no burst of catch-up ticks
      ++mTimerCallbacks;
      vst3abi::AddRef(handler);  // keeps it alive should the callback unregister itself
    }
    reinterpret_cast<v3_timer_handler_cpp*>(*handler)->timer.on_timer(handler);
    vst3abi::Release(handler);
  }
}

// One wait and dispatch; false when the loop is to end.
bool RunLoop::Iterate(Clock::time_point deadline) {
  // Slot 0 is the wake fd, so the handler whose id is fdIds[k] sits at fds[k + 1].
  std::vector<pollfd> fds{{mWakeFd, POLLIN, 0}};
  std::vector<uint64_t> fdIds;
  Clock::time_point wakeAt = deadline;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Tasks posted before a stop still run: a stop ends the loop only once
    // nothing is queued.
    if (mStopRequested && mTasks.empty()) {
      // Cleared so that the loop can be run again later.
      mStopRequested = false;
      return false;
    }
    for (const Timer& t : mTimers) wakeAt = std::min(wakeAt, t.due);
    for (const FdHandler& h : mHandlers) {
      fds.push_back({h.fd, POLLIN, 0});
      fdIds.push_back(h.id);
    }
    if (!mTasks.empty()) wakeAt = Clock::now();
  }
  const auto now = Clock::now();
  int timeoutMs = 0;
  if (wakeAt > now) {
    // Rounded up: with 0.4 ms left, rounding down would give a zero timeout and spin until the
    // time came.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
    // The cap keeps the value within int when the deadline is far off; waking early only costs
    // another pass.
    timeoutMs = static_cast<int>(std::min<int64_t>(ms, 1000));
  }
  const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count = 0;
    // One read zeroes the counter however many posts added to it. Left unread, it would make every
    // later poll return at once.
    [[maybe_unused]] ssize_t n = ::read(mWakeFd, &count, sizeof count);
  }
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Tasks posted by these tasks land in the emptied mTasks and run on the next pass.
    tasks.swap(mTasks);
  }
  for (auto& task : tasks) task();
  for (size_t i = 1; ready > 0 && i < fds.size(); ++i) {
    // poll reports POLLHUP and POLLERR unasked; they are passed on so the handler learns that its
    // fd has closed or failed.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    v3_event_handler** handler = nullptr;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      // Looked up by id, not by handler: a handler removed and registered again during this pass
      // has a new id and does not get the old readiness.
      const uint64_t id = fdIds[i - 1];
      auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [id](const FdHandler& h) { return h.id == id; });
      if (it == mHandlers.end()) continue;
      handler = it->handler;
      vst3abi::AddRef(handler);
    }
    reinterpret_cast<v3_event_handler_cpp*>(*handler)->handler.on_fd_is_set(handler, fds[i].fd);
    vst3abi::Release(handler);
  }
  FireDueTimers();
  return Clock::now() < deadline;
}

}  // namespace osmivane::host
