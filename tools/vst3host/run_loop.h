#pragma once
// RunLoop: the host's main-thread ("UI thread") loop, offered to the plug-in
// as Linux::IRunLoop. It fires registered timers at their intervals (no
// catch-up bursts after a late wake), calls fd handlers when their fd is
// readable, and runs tasks posted from other threads.
//
// Threads: Run, RunFor and every timer, fd handler and task run on the thread
// that runs the loop (the main thread). Post and Stop may be called from any
// thread; they wake the loop through an eventfd. Registration is under
// mMutex, which is never held while a callback runs, so a callback may
// register or unregister (itself included).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class RunLoop {
 public:
  using Clock = std::chrono::steady_clock;

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The IRunLoop interface pointer; owned by this object, never freed by
  // the plug-in's releases.
  void* Interface() { return mFace.Pointer(); }

  // Runs until Stop; RunFor runs until Stop or the time is up.
  void Run();
  void RunFor(Clock::duration duration);
  void Stop();
  void Post(std::function<void()> task);

  uint64_t TimerCallbacks() const;
  size_t TimerCount() const;
  size_t HandlerCount() const;
  // Drops every registration left (releasing the handlers); returns how many.
  size_t ReleaseAll();

  // COM identity of the face.
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

 private:
  struct Timer {
    uint64_t id;
    v3_timer_handler** handler;
    Clock::duration interval;
    Clock::time_point due;
  };
  struct FdHandler {
    uint64_t id;
    v3_event_handler** handler;
    int fd;
  };

  v3_result RegisterTimer(v3_timer_handler** handler, uint64_t ms);
  v3_result UnregisterTimer(v3_timer_handler** handler);
  v3_result RegisterHandler(v3_event_handler** handler, int fd);
  v3_result UnregisterHandler(v3_event_handler** handler);
  bool Iterate(Clock::time_point deadline);
  void FireDueTimers();

  using FaceT = vst3abi::Face<v3_run_loop_cpp, RunLoop>;
  static const v3_run_loop_cpp kTable;
  FaceT mFace{&kTable, this};

  mutable std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<FdHandler> mHandlers;
  std::vector<std::function<void()>> mTasks;
  bool mStopRequested = false;
  uint64_t mNextId = 1;
  uint64_t mTimerCallbacks = 0;
  int mWakeFd = -1;
};

}  // namespace osmivane::host
