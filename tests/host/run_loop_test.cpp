// The host's run loop: timers at their interval on the loop's thread, tasks
// posted from other threads, and registrations changed from callbacks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "tools/vst3host/run_loop.h"

namespace osmivane::host {
namespace {

using vst3abi::Face;

// A timer handler that counts its calls and may act on the loop.
struct TestTimer {
  static const v3_timer_handler_cpp kTable;
  Face<v3_timer_handler_cpp, TestTimer> face{&kTable, this};
  // Starts at 1 for the test's own hold on the object, so any count above that belongs to the
  // loop.
  std::atomic<int> refs{1};
  int calls = 0;
  std::thread::id thread;
  std::function<void()> onCall;

  // Every interface id is refused, so the loop has to work with the handler pointer it was given.
  v3_result Query(const v3_tuid, void** out) {
    *out = nullptr;
    return V3_NO_INTERFACE;
  }
  uint32_t AddRef() { return ++refs; }
  // Reaching zero deletes nothing, because the tests keep these handlers on the stack. The count
  // exists only to be checked.
  uint32_t Release() { return --refs; }
  v3_timer_handler** Ptr() { return reinterpret_cast<v3_timer_handler**>(face.Pointer()); }
};

const v3_timer_handler_cpp TestTimer::kTable = [] {
  v3_timer_handler_cpp t{};
  Face<v3_timer_handler_cpp, TestTimer>::FillUnknown(t);
  t.timer.on_timer = [](void* self) {
    // The callback receives the interface pointer, and Of leads from it back to the TestTimer that
    // owns the face.
    TestTimer* timer = Face<v3_timer_handler_cpp, TestTimer>::Of(self);
    // Counted before onCall runs, so a callback that compares calls with 3 already sees the
    // current call included.
    ++timer->calls;
    timer->thread = std::this_thread::get_id();
    if (timer->onCall) timer->onCall();
  };
  return t;
}();

// An fd handler that records the fd it was called for.
struct TestFdHandler {
  static const v3_event_handler_cpp kTable;
  Face<v3_event_handler_cpp, TestFdHandler> face{&kTable, this};
  int refs = 1;
  // No valid descriptor is -1, so a handler that was never called can't pass the comparison with
  // the pipe's fd.
  int calledWith = -1;
  std::function<void()> onCall;

  v3_result Query(const v3_tuid, void** out) {
    *out = nullptr;
    return V3_NO_INTERFACE;
  }
  uint32_t AddRef() { return ++refs; }
  uint32_t Release() { return --refs; }
  v3_event_handler** Ptr() { return reinterpret_cast<v3_event_handler**>(face.Pointer()); }
};

const v3_event_handler_cpp TestFdHandler::kTable = [] {
  v3_event_handler_cpp t{};
  Face<v3_event_handler_cpp, TestFdHandler>::FillUnknown(t);
  t.handler.on_fd_is_set = [](void* self, int fd) {
    TestFdHandler* h = Face<v3_event_handler_cpp, TestFdHandler>::Of(self);
    h->calledWith = fd;
    if (h->onCall) h->onCall();
  };
  return t;
}();

v3_run_loop_cpp* Table(RunLoop& loop) { return *static_cast<v3_run_loop_cpp**>(loop.Interface()); }

TEST(RunLoop, TimerFiresOnTheLoopThreadUntilUnregistered) {
  RunLoop loop;
  TestTimer timer;
  ASSERT_EQ(Table(loop)->loop.register_timer(loop.Interface(), timer.Ptr(), 5), V3_OK);
  EXPECT_EQ(timer.refs, 2);  // the loop holds a reference while registered
  timer.onCall = [&] {
    // Stopping from inside the third call must prevent a fourth, which is why the count after Run
    // is checked for exactly 3.
    if (timer.calls == 3) loop.Stop();
  };
  loop.Run();
  EXPECT_EQ(timer.calls, 3);
  EXPECT_EQ(timer.thread, std::this_thread::get_id());
  EXPECT_EQ(loop.TimerCallbacks(), 3u);
  ASSERT_EQ(Table(loop)->loop.unregister_timer(loop.Interface(), timer.Ptr()), V3_OK);
  EXPECT_EQ(timer.refs, 1);
  EXPECT_EQ(Table(loop)->loop.unregister_timer(loop.Interface(), timer.Ptr()), V3_INVALID_ARG);
  // Twenty milliseconds cover several 5 ms intervals, so a timer still registered would raise the
  // count here.
  loop.RunFor(std::chrono::milliseconds(20));
  EXPECT_EQ(timer.calls, 3);
}

TEST(RunLoop, TimerMayUnregisterItselfFromItsCallback) {
  RunLoop loop;
  TestTimer timer;
  timer.onCall = [&] {
    // This drops the loop's reference while the loop is still in the middle of calling the
    // handler. The count goes from 2 back to 1, and the entry is gone before the callback returns.
    Table(loop)->loop.unregister_timer(loop.Interface(), timer.Ptr());
    loop.Stop();
  };
  Table(loop)->loop.register_timer(loop.Interface(), timer.Ptr(), 1);
  loop.Run();
  EXPECT_EQ(timer.calls, 1);
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_EQ(timer.refs, 1);
}

TEST(RunLoop, TasksPostedFromAnotherThreadRunOnTheLoop) {
  RunLoop loop;
  std::thread::id ranOn;
  std::thread poster([&] {
    // The post may arrive before Run has started or while it is waiting. The task must run in both
    // cases, as its Stop is the only thing that ends Run.
    loop.Post([&] {
      ranOn = std::this_thread::get_id();
      loop.Stop();
    });
  });
  loop.Run();
  poster.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoop, FdHandlerIsCalledWhenItsFdIsReadable) {
  RunLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  TestFdHandler handler;
  handler.onCall = [&] {
    char c;
    // Taking the byte out leaves the pipe empty; otherwise the fd would stay readable after the
    // callback.
    [[maybe_unused]] ssize_t n = ::read(fds[0], &c, 1);
    loop.Stop();
  };
  ASSERT_EQ(Table(loop)->loop.register_event_handler(loop.Interface(), handler.Ptr(), fds[0]), V3_OK);
  // The pipe holds the byte until it is read, so it doesn't matter whether the write comes before
  // or after the loop starts waiting.
  std::thread writer([&] { [[maybe_unused]] ssize_t n = ::write(fds[1], "x", 1); });
  loop.Run();
  writer.join();
  EXPECT_EQ(handler.calledWith, fds[0]);
  EXPECT_EQ(Table(loop)->loop.unregister_event_handler(loop.Interface(), handler.Ptr()), V3_OK);
  EXPECT_EQ(handler.refs, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(RunLoop, ReleaseAllDropsLeftoverRegistrations) {
  RunLoop loop;
  TestTimer timer;
  Table(loop)->loop.register_timer(loop.Interface(), timer.Ptr(), 1000);
  // The loop never runs here, so the timer is still registered. The result is the number of
  // registrations dropped, and each gives its reference back.
  EXPECT_EQ(loop.ReleaseAll(), 1u);
  EXPECT_EQ(timer.refs, 1);
  EXPECT_EQ(Table(loop)->loop.register_timer(loop.Interface(), nullptr, 10), V3_INVALID_ARG);
}

}  // namespace
}  // namespace osmivane::host
