#pragma once
// WorkerThread: the one worker thread an object owns (each transport, the
// NDI finder), started and stopped by that owner, so that every worker
// starts, stops and is joined the same way.
//
// Threads:
// - the owner's control thread (the UI thread, or whoever holds the owner's
//   lock): Start and Stop, and the destructor;
// - the worker itself: reads Running on every pass and ends its loop when
//   it reads false;
// - any thread: Running.
// Running is one atomic flag: Start sets it before the thread exists and Stop
// clears it before the join, so the worker sees it set from its first pass
// and sees it cleared within one pass of a stop. mThread is the control
// thread's alone; the worker's own Stop and Start touch only the atomics. A worker that fails to
// start leaves nothing behind: Start says so and Running stays false, so the
// owner can store its error and try again on its next start.

#include <atomic>
#include <functional>
#include <thread>

namespace osmivane {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Stops and joins the worker.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `body` on a new thread; `body` loops while Running() is true.
  // False when the system cannot start a thread, or when called on the
  // worker itself (no new thread runs then and Running() is false). Control
  // thread, never while Running(). Allocates.
  bool Start(std::function<void()> body);
  // Clears Running and waits until the worker has ended; nothing when none
  // was started. On the worker itself it only clears Running: a thread
  // cannot wait for its own end, and the next Start or Stop from another
  // thread joins it. Control thread. Blocks for at most one pass of the
  // worker.
  void Stop();
  // True from a successful Start until Stop. Any thread; does not block.
  bool Running() const { return mRunning.load(std::memory_order_acquire); }

 private:
  // True on the worker thread itself. Any thread.
  bool OnWorker() const;
  // Joins a worker whose Running is already cleared. Never on the worker.
  void Join();

  std::atomic<bool> mRunning{false};
  // The running worker's id, stored by the worker itself as it starts;
  // cleared by the join.
  std::atomic<std::thread::id> mWorkerId{};
  std::thread mThread;
};

}  // namespace osmivane
