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
  if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id()) return false;
  Join();
  mRunning.store(true, std::memory_order_release);
  try {
    mThread = std::thread(std::move(body));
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
  Join();
}

void WorkerThread::Join() {
  if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id()) return;
  mThread.join();
}

}  // namespace osmivane
