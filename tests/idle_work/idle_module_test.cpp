// The idle work in the real module, driven through the VST3 ABI by a host
// without an editor: the idle timer runs on the binding's own thread, follows
// the track through both host paths, survives state restores from another
// thread, and stops before its instance is torn down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plugin/parameters.h"
#include "tests/support/module_instance.h"

namespace osmivane::test {
namespace {

// Waits (bounded) until the instance's status lines hold `line`; the idle
// tick that writes it runs every 20 ms on its own thread.
bool WaitForLine(ModuleInstance& instance, const std::string& line) {
  for (int i = 0; i < 1000; ++i) {
    if (instance->StatusLines().find(line + "\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class IdleInModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE(LoadedModule(&error), nullptr) << error;
  }
};

host::ChannelContextInfo Channel(const std::string& name, int64_t index, uint32_t argb) {
  host::ChannelContextInfo info;
  info.name = name;
  info.index = index;
  info.colour = argb;
  return info;
}

TEST_F(IdleInModule, TimerFollowsTheChannelContextWithoutAnEditor) {
  ModuleInstance p;
  ASSERT_TRUE(p.Ok());
  EXPECT_TRUE(WaitForLine(p, "title: OSMIVANE"));
  p->SetChannelContext(Channel("Vocals", 3, 0xFFFFFFFF));
  EXPECT_TRUE(WaitForLine(p, "title: #3: Vocals")) << p->StatusLines();
  EXPECT_TRUE(WaitForLine(p, "feed name: Vocals"));
  EXPECT_TRUE(WaitForLine(p, "host colour: #FFFFFF"));

  p->SetChannelContext(Channel("Lead vocals", 3, 0));  // a rename while running
  EXPECT_TRUE(WaitForLine(p, "title: #3: Lead vocals")) << p->StatusLines();
  EXPECT_TRUE(WaitForLine(p, "host colour: none"));
}

TEST_F(IdleInModule, TimerFollowsTheReaperTrack) {
  host::ReaperStandIn reaper({true, "Drums", false, 5.0, host::NativeColour(0x0A141E)}, {});
  ModuleInstance p(&reaper);
  ASSERT_TRUE(p.Ok());
  EXPECT_TRUE(WaitForLine(p, "title: #5: Drums")) << p->StatusLines();
  EXPECT_TRUE(WaitForLine(p, "feed name: Drums"));
  EXPECT_TRUE(WaitForLine(p, "host colour: #0A141E"));

  host::ReaperStandIn empty({true, "", false, 5.0, 0}, {});
  ModuleInstance unnamed(&empty);
  EXPECT_TRUE(WaitForLine(unnamed, "title: #5")) << unnamed->StatusLines();
  EXPECT_TRUE(WaitForLine(unnamed, "feed name: Osmivane"));
}

// setState and getState from two host threads while the idle timer runs on
// its own: run under ThreadSanitizer.
TEST_F(IdleInModule, StateCallsFromOtherThreadsWhileTheTimerRuns) {
  ModuleInstance p;
  ASSERT_TRUE(p.Ok());
  const std::vector<uint8_t> saved = p.GetState();
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) {
      EXPECT_TRUE(p.SetState(saved));
      (void)p->StatusLines();
    }
  });
  for (int i = 0; i < 300; ++i) {
    p->SetChannelContext(Channel("Track", i, 0xFF000000 | i));
    p->SetNormalized(kMode, (i % 2) ? 1.0 : 0.0);
    p->SetNormalized(kSrtLevel, (i % 10) / 10.0);
    EXPECT_FALSE(p.GetState().empty());
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));  // let ticks in
  }
  done.store(true);
  other.join();
  EXPECT_TRUE(WaitForLine(p, "title: #299: Track"));
}

// Many instances made and torn down in a row, each starting and stopping its
// idle timer: nothing may leak or race (run under AddressSanitizer and
// ThreadSanitizer).
TEST_F(IdleInModule, StartStopStormOfAThousandInstances) {
  host::ReaperStandIn reaper({true, "Storm", false, 7.0, host::NativeColour(0x010203)}, {});
  std::vector<uint8_t> state;
  {
    ModuleInstance seed;
    state = seed.GetState();
  }
  const host::ChannelContextInfo channel = Channel("Storm", 1, 0xFF112233);
  for (int i = 0; i < 1000; ++i) {
    ModuleInstance p(i % 2 ? &reaper : nullptr);
    ASSERT_TRUE(p.Ok()) << i;
    p->SetChannelContext(channel);
    if (i % 3 == 0) {
      ASSERT_TRUE(p.SetState(state));
    }
    if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));  // some ticks run
  }
}

}  // namespace
}  // namespace osmivane::test
