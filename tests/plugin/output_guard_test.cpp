/*
 * Checks that only the exact text "off" disables the guard, first on the parsing alone and then on
 * plug-ins built with the environment variable set and removed.
 */
#include "engine/output_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin/osmivane.h"

namespace osmivane {
namespace {

TEST(OutputGuardSetting, OnlyExactlyOffTurnsItOff) {
  struct Case {
    const char* value;
    bool enabled;
  } cases[] = {{nullptr, true}, {"off", false}, {"OFF", true}, {"", true}, {"0", true}, {"off ", true}};
  // Streaming a null character pointer is undefined, so the unset case prints a word in its place.
  for (const auto& c : cases) EXPECT_EQ(OutputGuard::FromSetting(c.value).enabled, c.enabled) << (c.value ? c.value : "unset");
}

TEST(OutputGuardSetting, ThePlugInReadsTheEnvironmentWhenMade) {
  setenv("QUORVELLAN_OUTPUT_GUARD", "off", 1);
  EXPECT_FALSE(Osmivane(iplug::InstanceInfo{}).OutputGuardEnabled());
  unsetenv("QUORVELLAN_OUTPUT_GUARD");
  EXPECT_TRUE(Osmivane(iplug::InstanceInfo{}).OutputGuardEnabled());
}

}  // namespace
}  // namespace osmivane
