#pragma once
// A plug-in object for the idle work's NDI steps, with an NDI registry folder
// and machine label of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "plugin/osmivane.h"
#include "tests/support/temp_folder.h"

namespace osmivane::test {

class NdiTransportControl : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = osmivane::test::MakeTempFolder("osmivane-ndi-control").string();
    ASSERT_FALSE(mRegistry.empty());
    setenv("OSMIVANE_NDI_REGISTRY", mRegistry.c_str(), 1);
    setenv("OSMIVANE_NDI_MACHINE", "TEST", 1);
  }
  void TearDown() override {
    mPlugin.reset();
    std::filesystem::remove_all(mRegistry);
    unsetenv("OSMIVANE_NDI_REGISTRY");
    unsetenv("OSMIVANE_NDI_MACHINE");
  }
  std::unique_ptr<Osmivane> mPlugin = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  std::string mRegistry;
};

}  // namespace osmivane::test
