// The audio thread allocates nothing: every global allocation made while a
// block runs on this thread is counted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>

#include "plugin/parameters.h"
#include "tests/process_block/plugin_rig.h"

namespace {
// Replaces the global operator new with one that counts calls while a flag is set, then runs
// blocks through a PluginRig in each mode and expects a count of zero. Flag and counter are per
// thread, so allocations on other threads do not disturb the result.
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  // malloc(0) may return null, which would be taken for exhausted memory here, so an empty request
  // asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace osmivane {
namespace {

using osmivane::test::PluginRig;

int AllocationsIn(PluginRig& rig, int blocks) {
  int total = 0;
  for (int b = 0; b < blocks; ++b) {
    rig.WriteReceived(static_cast<uint64_t>(rig.block));  // the writer may allocate; the block may not
    tAllocations = 0;
    tCounting = true;
    rig.Process();
    tCounting = false;
    total += tAllocations;
  }
  return total;
}

TEST(AudioThread, ProcessBlockAllocatesNothingInAnyMode) {
  PluginRig rig(48000.0, 8, 1024);
  rig.plugin.NdiSendTap().Enable();
  rig.plugin.SrtSendTap().Enable();
  EXPECT_EQ(AllocationsIn(rig, 4), 0) << "send, both taps fed";
  rig.Set(kMode, 1);
  EXPECT_EQ(AllocationsIn(rig, 40), 0) << "entering receive, buffering, playing";
  ASSERT_TRUE(rig.plugin.Playout().receiving.load());
  rig.Set(kPlayChannels, 3);
  rig.Set(kReceiveBuffer, 200);
  EXPECT_EQ(AllocationsIn(rig, 40), 0) << "remap and re-buffering";
  // The NaN makes the guard act on a block while allocations are counted.
  rig.in[0][5] = std::numeric_limits<double>::quiet_NaN();
  rig.Set(kMode, 0);
  EXPECT_EQ(AllocationsIn(rig, 4), 0) << "leaving receive, the guard";
}

}  // namespace
}  // namespace osmivane
