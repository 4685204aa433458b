#pragma once
// The real module, loaded once for the test program, and one instance of its
// audio class made, driven and torn down by the host's own objects, as
// osmivane-host and a DAW do.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/vst3host/component_handler.h"
#include "tools/vst3host/host_application.h"
#include "tools/vst3host/plugin_instance.h"
#include "tools/vst3host/reaper_stand_in.h"
#include "tools/vst3host/run_loop.h"
#include "tools/vst3host/vst3_module.h"

namespace osmivane::test {

using Audio = std::vector<std::vector<float>>;

inline std::string BundlePath() { return std::string(OSMIVANE_BUILD_DIR) + "/Osmivane.vst3"; }

// Loaded once and kept for the process, as hosts keep a module: unloading it
// would leave the allocations of the libraries it pulled in unreachable,
// which the leak checker reports. Null (with the reason in `error`) when the
// bundle does not load.
inline host::Vst3Module* LoadedModule(std::string* error = nullptr) {
  static std::string reason;
  static host::Vst3Module* module = host::Vst3Module::Load(BundlePath(), reason).release();
  if (error) *error = reason;
  return module;
}

class ModuleInstance {
 public:
  // A host context with the given run loop and REAPER stand-in (each may be
  // null); the plug-in's edits go to `handler`.
  explicit ModuleInstance(host::ReaperStandIn* reaper = nullptr, host::RunLoop* runLoop = nullptr)
      : hostContext(runLoop, reaper) {
    std::string error;
    host::Vst3Module* module = LoadedModule(&error);
    const host::ClassInfo* cls = module ? module->FindAudioClass("") : nullptr;
    if (cls) instance = host::PluginInstance::Create(*module, *cls, hostContext, handler, error);
    EXPECT_TRUE(instance) << error;
  }
  ~ModuleInstance() {
    if (instance) {
      EXPECT_EQ(instance->Close(), 0u) << "the last reference frees the instance";
    }
  }
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;

  bool Ok() const { return instance != nullptr; }
  host::PluginInstance* operator->() const { return instance.get(); }

  // Channels in and out, set up, active and processing.
  void Start(int channels, double rate, int32_t maxBlock = 512, bool offline = false) {
    std::string error;
    ASSERT_TRUE(instance->SetChannels(channels, error)) << error;
    ASSERT_TRUE(instance->SetupProcessing(rate, maxBlock, offline, error)) << error;
    ASSERT_TRUE(instance->SetActive(true));
    ASSERT_TRUE(instance->SetProcessing(true));
    mMode = offline ? V3_OFFLINE : V3_REALTIME;
  }
  // One block through process(), with separate output buffers unless
  // `inPlace`; returns the output.
  Audio Process(Audio input, host::ParameterChanges* changes = nullptr, bool inPlace = false) {
    Audio output = inPlace ? Audio{} : Audio(input.size(), std::vector<float>(input[0].size(), 12345.0f));
    std::vector<float*> in, out;
    for (auto& ch : input) in.push_back(ch.data());
    for (auto& ch : inPlace ? input : output) out.push_back(ch.data());
    host::AudioBlock block;
    block.inputs = in.data();
    block.inputChannels = static_cast<int32_t>(in.size());
    block.outputs = out.data();
    block.outputChannels = static_cast<int32_t>(out.size());
    block.frames = static_cast<int32_t>(input[0].size());
    block.mode = mMode;
    block.inputParams = changes;
    EXPECT_EQ(instance->Process(block), V3_OK);
    return inPlace ? input : output;
  }

  std::vector<uint8_t> GetState() {
    std::string error;
    auto bytes = instance->GetState(error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(std::vector<uint8_t>{});
  }
  bool SetState(const std::vector<uint8_t>& bytes) {
    std::string error;
    return instance->SetState(bytes, error);
  }

  host::HostApplication hostContext;
  host::ComponentHandler handler;
  std::unique_ptr<host::PluginInstance> instance;

 private:
  int32_t mMode = V3_REALTIME;
};

}  // namespace osmivane::test
