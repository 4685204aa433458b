/*
 * Checks that the idle timer ticks either on a host's run loop or on a thread of its own, and on
 * one of them at a time. A fake run loop stands in for the host: it keeps the handlers registered
 * with it and calls them when a test asks. Its counters and reference count then show whether the
 * timer undid every registration and gave back every reference.
 */
#include "platform/iplug/vst3/idle_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/vst3abi/com.h"

namespace iplug::vst3 {
namespace {

using vst3abi::AddRef;
using vst3abi::Face;
using vst3abi::Release;

// A host run loop that records its timers and fires them when told.
struct FakeRunLoop {
  static const v3_run_loop_cpp kTable;
  Face<v3_run_loop_cpp, FakeRunLoop> face{&kTable, this};
  std::vector<v3_timer_handler**> timers;
  int registered = 0, unregistered = 0;
  // The 1 is the fixture's own reference, so a count of 1 at the end means the timer kept none.
  std::atomic<int> refs{1};

  v3_run_loop** Ptr() { return reinterpret_cast<v3_run_loop**>(&face); }
  void Fire() {
    // Walks the live list, so a handler must not register or unregister a timer from inside its
    // tick.
    for (auto* t : timers) v3_cpp_obj(t)->on_timer(t);
  }
};

const v3_run_loop_cpp FakeRunLoop::kTable = [] {
  using F = Face<v3_run_loop_cpp, FakeRunLoop>;
  v3_run_loop_cpp t{};
  t.query_interface = [](void*, const v3_tuid, void** out) -> v3_result {
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  t.ref = [](void* self) -> uint32_t { return ++F::Of(self)->refs; };
  t.unref = [](void* self) -> uint32_t { return --F::Of(self)->refs; };
  t.loop.register_event_handler = [](void*, v3_event_handler**, int) -> v3_result { return V3_OK; };
  t.loop.unregister_event_handler = [](void*, v3_event_handler**) -> v3_result { return V3_OK; };
  t.loop.register_timer = [](void* self, v3_timer_handler** h, uint64_t ms) -> v3_result {
    auto* loop = F::Of(self);
    // Refuses any other interval, which leaves registered at 0 and so fails the tests that count
    // it.
    if (ms != IdleTimer::kIntervalMs) return V3_INVALID_ARG;
    AddRef(h);
    loop->timers.push_back(h);
    ++loop->registered;
    return V3_OK;
  };
  t.loop.unregister_timer = [](void* self, v3_timer_handler** h) -> v3_result {
    auto* loop = F::Of(self);
    // The handler leaves the list before its reference is released, since that may be the last one
    // keeping it alive.
    std::erase(loop->timers, h);
    ++loop->unregistered;
    Release(h);
    return V3_OK;
  };
  return t;
}();

TEST(IdleTimer, RunsOnTheHostRunLoopWhenOneIsOffered) {
  FakeRunLoop loop;
  int ticks = 0;
  {
    IdleTimer timer([&] { ++ticks; });
    timer.StartOnRunLoop(loop.Ptr());
    EXPECT_TRUE(timer.OnRunLoop());
    EXPECT_FALSE(timer.OnOwnThread());
    loop.Fire();
    loop.Fire();
    EXPECT_EQ(ticks, 2);
  }
  // Destroying the timer unregisters it: the host never calls a dead handler.
  EXPECT_EQ(loop.registered, 1);
  EXPECT_EQ(loop.unregistered, 1);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.refs.load(), 1);
}

TEST(IdleTimer, OwnThreadTicksUntilStoppedAndNeverAfter) {
  // Atomic because the timer's thread increments it while the test thread reads it.
  std::atomic<int> ticks{0};
  IdleTimer timer([&] { ++ticks; });
  timer.StartOnOwnThread();
  while (ticks.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  timer.Stop();
  // Read only after Stop has returned: a tick still running then would raise the count during the
  // sleep and fail the test.
  const int atStop = ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(ticks.load(), atStop);
  EXPECT_FALSE(timer.OnOwnThread());
}

TEST(IdleTimer, SwitchingToTheRunLoopStopsTheOwnThread) {
  // Declared before the timer so that it is destroyed after it; the timer still refers to the loop
  // until it has unregistered.
  FakeRunLoop loop;
  std::atomic<int> ticks{0};
  IdleTimer timer([&] { ++ticks; });
  timer.StartOnOwnThread();
  timer.StartOnRunLoop(loop.Ptr());
  EXPECT_FALSE(timer.OnOwnThread());
  EXPECT_TRUE(timer.OnRunLoop());
  timer.Stop();
  EXPECT_EQ(loop.unregistered, 1);
}

}  // namespace
}  // namespace iplug::vst3
