#include "platform/thread/worker_thread.h"

#include <new>
#include <system_error>
#include <utility>

namespace osmivane {

WorkerThread::~WorkerThread() {
  Stop();
  // Still joinable only when the worker itself destroys its owner: it is
  // already on its way out, and nothing can wait for it here.
  if (mThread.joinable()) mThread.detach();
}

bool WorkerThread::Start(std::function<void()> body) {
  // A worker cannot start its own successor: it would have to outlive
  // itself.
  if (OnWorker()) return false;
  Join();
  mRunning.store(true, std::memory_order_release);
  try {
    // The worker names itself before its body runs, so that a Stop or Start
    // it makes from inside knows it without reading mThread, which its owner
    // may still be writing.
    mThread = std::thread([this, body = std::move(body)] {
      mWorkerId.store(std::this_thread::get_id(), std::memory_order_release);
      body();
    });
  } catch (const std::system_error&) {
    mRunning.store(false, std::memory_order_release);
    return false;
  } catch (const std::bad_alloc&) {
    mRunning.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void WorkerThread::Stop() {
  mRunning.store(false, std::memory_order_release);
  if (!OnWorker()) Join();
}

bool WorkerThread::OnWorker() const {
  return mWorkerId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void WorkerThread::Join() {
  if (!mThread.joinable()) return;
  mThread.join();
  // A later thread may be given the same id.
  mWorkerId.store(std::thread::id(), std::memory_order_release);
}

}  // namespace osmivane
