#pragma once
// The stand-in runtime's controls as the in-process tests reach them: through
// the runtime the loader loaded beside the test binary.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/ndi/ndi_standin_control.h"
#include "tests/ndi/child_process.h"
#include "transport/ndi/ndi_runtime.h"

namespace osmivane::ndi::test {

inline const NdiApi& Api() { return *NdiRuntime::Instance().api; }

inline const NdiStandinControl& Control() {
  return *static_cast<const NdiStandinControl*>(NdiRuntime::Instance().api->runtimeExtension);
}

inline NdiStandinStats Stats() {
  NdiStandinStats stats{};
  Control().readStats(&stats);
  return stats;
}

// Every test on the runtime gets its own registry folder and machine label,
// and starts without fault switches.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(NdiRuntime::Instance().api, nullptr) << NdiRuntime::Instance().error;
    setenv(OSMIVANE_NDI_ENV_REGISTRY, mRegistry.Path().c_str(), 1);
    setenv(OSMIVANE_NDI_ENV_MACHINE, "TEST", 1);
    Control().setFaults("");
  }
  void TearDown() override { Control().setFaults(""); }

  // Environment for a peer process on "another computer" sharing this registry.
  Env PeerEnv(const std::string& machine = "PEER") const {
    return {{OSMIVANE_NDI_ENV_REGISTRY, mRegistry.Path()}, {OSMIVANE_NDI_ENV_MACHINE, machine}};
  }

  TempFolder mRegistry;
};

// Polls a condition for up to ten seconds; the bound only keeps a broken build from hanging.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace osmivane::ndi::test
