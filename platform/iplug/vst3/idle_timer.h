#pragma once
// IdleTimer: calls the plug-in's idle work every 20 ms on the host's UI thread.
//
// Linux has no implicit UI main loop, so the timer runs on one of:
// - the host's run loop (Linux::IRunLoop), offered by its context or by the
//   frame of an open editor;
// - else a thread of our own.
// Never two at once: starting one stops the other. Stop returns only when no
// tick is running and none will run, so the plug-in can be torn down safely.
// Stop must not be called while holding the lock the tick takes.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/vst3abi/vst3_abi.h"

namespace iplug::vst3 {

class IdleTimer {
 public:
  static constexpr uint64_t kIntervalMs = 20;

  explicit IdleTimer(std::function<void()> tick);
  ~IdleTimer();
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // Registers with the host's run loop; falls back to the own thread when the
  // run loop refuses.
  void StartOnRunLoop(v3_run_loop** runLoop);
  void StartOnOwnThread();
  void Stop();

  bool OnRunLoop() const { return mRunLoop != nullptr; }
  bool OnOwnThread() const { return mThread.joinable(); }

 private:
  struct Handler;
  void ThreadMain();

  std::function<void()> mTick;
  v3_run_loop** mRunLoop = nullptr;
  Handler* mHandler = nullptr;
  std::thread mThread;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopping = false;
};

}  // namespace iplug::vst3
