/*
 * Runs the tick callback at a fixed interval, from a timer on the host's run loop or from a thread
 * sleeping on a condition variable. Both start methods go through Stop first, and a missing or
 * refusing run loop leads to the thread. A reference-counted Handler stands between host and
 * timer, so a late release by the host touches only the handler.
 */
#include "platform/iplug/vst3/idle_timer.h"

#include <atomic>
#include <chrono>

#include "platform/vst3abi/com.h"

namespace iplug::vst3 {

using vst3abi::AddRef;
using vst3abi::Face;
using vst3abi::Release;
using vst3abi::SameIid;

// The timer handler object the host's run loop calls. Reference counted, since
// the host may keep a reference until it has unregistered it.
struct IdleTimer::Handler {
  static const v3_timer_handler_cpp kTable;

  Face<v3_timer_handler_cpp, Handler> face{&kTable, this};
  std::atomic<uint32_t> refs{1};
  // Stop clears this before unregistering, so a handler the host still holds does nothing when
  // called instead of reaching a timer that may be gone.
  std::atomic<bool> live{true};
  IdleTimer* timer;

  explicit Handler(IdleTimer* owner) : timer(owner) {}

  static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_timer_handler_iid)) {
      Face<v3_timer_handler_cpp, Handler>::Of(self)->refs.fetch_add(1);
      *out = self;
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  }
  static uint32_t V3_API Ref(void* self) { return ++Face<v3_timer_handler_cpp, Handler>::Of(self)->refs; }
  static uint32_t V3_API Unref(void* self) {
    Handler* h = Face<v3_timer_handler_cpp, Handler>::Of(self);
    const uint32_t left = --h->refs;
    if (left == 0) delete h;
    return left;
  }
  static void V3_API OnTimer(void* self) {
    Handler* h = Face<v3_timer_handler_cpp, Handler>::Of(self);
    if (h->live.load()) h->timer->mTick();
  }
};

const v3_timer_handler_cpp IdleTimer::Handler::kTable = [] {
  v3_timer_handler_cpp table{};
  table.query_interface = &Handler::Query;
  table.ref = &Handler::Ref;
  table.unref = &Handler::Unref;
  table.timer.on_timer = &Handler::OnTimer;
  return table;
}();

IdleTimer::IdleTimer(std::function<void()> tick) : mTick(std::move(tick)) {}

IdleTimer::~IdleTimer() { Stop(); }

void IdleTimer::StartOnRunLoop(v3_run_loop** runLoop) {
  Stop();
  if (runLoop == nullptr) {
    StartOnOwnThread();
    return;
  }
  auto* handler = new Handler(this);
  auto** handlerPtr = reinterpret_cast<v3_timer_handler**>(&handler->face);
  if (v3_cpp_obj(runLoop)->register_timer(runLoop, handlerPtr, kIntervalMs) != V3_OK) {
    // Gives back the creation reference, which deletes the handler unless the host still holds
    // one.
    Handler::Unref(&handler->face);
    StartOnOwnThread();
    return;
  }
  // The caller only lends the run loop, so a reference keeps it valid until Stop has unregistered
  // the handler.
  AddRef(runLoop);
  mRunLoop = runLoop;
  mHandler = handler;
}

void IdleTimer::StartOnOwnThread() {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // An earlier Stop leaves this true, and a new thread would then quit at once.
    mStopping = false;
  }
  mThread = std::thread([this] { ThreadMain(); });
}

void IdleTimer::Stop() {
  if (mRunLoop) {
    mHandler->live.store(false);
    auto** handlerPtr = reinterpret_cast<v3_timer_handler**>(&mHandler->face);
    v3_cpp_obj(mRunLoop)->unregister_timer(mRunLoop, handlerPtr);
    Handler::Unref(&mHandler->face);
    Release(mRunLoop);
    mRunLoop = nullptr;
    mHandler = nullptr;
  }
  if (mThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      // Set under the mutex, so the thread cannot miss the wake between testing the flag and going
      // to sleep.
      mStopping = true;
    }
    mWake.notify_all();
    mThread.join();
  }
}

void IdleTimer::ThreadMain() {
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIntervalMs);
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mStopping) {
    if (mWake.wait_until(lock, next, [this] { return mStopping; })) break;
    // The tick runs unlocked, so Stop can set the flag meanwhile; its join then waits for the tick
    // to finish.
    lock.unlock();
    mTick();
    lock.lock();
    next += std::chrono::milliseconds(kIntervalMs);
    const auto now = std::chrono::steady_clock::now();
    // With next at 100 ms and a tick ending at 130, next becomes 120, already past, and is moved
    // to 150.
    if (next < now) next = now + std::chrono::milliseconds(kIntervalMs);  // no catch-up bursts
  }
}

}  // namespace iplug::vst3
