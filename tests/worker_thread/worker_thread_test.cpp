// The worker lifecycle every transport shares: start, stop and join, a stop
// from the worker itself, and a start the system refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/thread/worker_thread.h"
#include "tests/worker_thread/threads_refused.h"

namespace osmivane {
namespace {

using namespace std::chrono_literals;

TEST(WorkerThread, RunsUntilStoppedAndStopJoins) {
  WorkerThread worker;
  std::atomic<int> passes{0};
  std::atomic<bool> ended{false};
  EXPECT_FALSE(worker.Running());
  ASSERT_TRUE(worker.Start([&] {
    while (worker.Running()) {
      passes.fetch_add(1);
      std::this_thread::sleep_for(1ms);
    }
    ended.store(true);
  }));
  EXPECT_TRUE(worker.Running());
  while (passes.load() < 3) std::this_thread::sleep_for(1ms);
  worker.Stop();
  EXPECT_FALSE(worker.Running());
  EXPECT_TRUE(ended.load()) << "Stop returns only after the worker has ended";
  worker.Stop();  // a second stop does nothing
}

TEST(WorkerThread, StartsAgainAfterAStop) {
  WorkerThread worker;
  std::atomic<int> runs{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(worker.Start([&] {
      runs.fetch_add(1);
      while (worker.Running()) std::this_thread::sleep_for(1ms);
    }));
    worker.Stop();
  }
  EXPECT_EQ(runs.load(), 3);
}

TEST(WorkerThread, AStopOnTheWorkerItselfOnlyEndsItsLoop) {
  WorkerThread worker;
  std::atomic<bool> ended{false};
  ASSERT_TRUE(worker.Start([&] {
    worker.Stop();  // must neither wait for itself nor abort
    ended.store(worker.Running() == false);
  }));
  while (!ended.load()) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(worker.Running());
  // The next start joins the worker that stopped itself.
  ASSERT_TRUE(worker.Start([&] {
    while (worker.Running()) std::this_thread::sleep_for(1ms);
  }));
  worker.Stop();
}

TEST(WorkerThread, AWorkerCannotStartItsOwnSuccessor) {
  WorkerThread worker;
  std::atomic<int> result{-1};
  ASSERT_TRUE(worker.Start([&] {
    worker.Stop();
    result.store(worker.Start([] {}) ? 1 : 0);
  }));
  while (result.load() < 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(result.load(), 0);
  worker.Stop();
}

TEST(WorkerThread, AnOwnerDestroyedOnItsWorkerDoesNotAbort) {
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  auto owner = std::make_unique<WorkerThread>();
  WorkerThread* raw = owner.get();
  ASSERT_TRUE(raw->Start([&, o = owner.release()] {
    // Not while the owner's Start is still under way.
    while (!started.load()) std::this_thread::sleep_for(1ms);
    delete o;
    done.store(true);
  }));
  started.store(true);
  while (!done.load()) std::this_thread::sleep_for(1ms);
}

TEST(WorkerThread, ARefusedStartLeavesNothingRunningAndCanBeRetried) {
  WorkerThread worker;
  std::atomic<bool> ran{false};
  {
    ThreadsRefused refused;
    EXPECT_FALSE(worker.Start([&] { ran.store(true); }));
  }
  EXPECT_FALSE(worker.Running());
  worker.Stop();  // nothing to join
  EXPECT_FALSE(ran.load());
  ASSERT_TRUE(worker.Start([&] { ran.store(true); }));
  worker.Stop();
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace osmivane
