// The plug-in telling the host of its own parameter changes: the plug-in
// class inside the VST3 binding's object, driven through the ABI with the
// host's context and component handler, as osmivane-host drives the module.
// (Nothing outside the module can make it change its own parameters before
// the editor exists, so the object is made here rather than loaded.)

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/iplug/vst3/plugin_object.h"
#include "tools/vst3host/component_handler.h"
#include "tools/vst3host/host_application.h"
#include "tools/vst3host/text.h"
#include "plugin/osmivane.h"

namespace osmivane::host {
namespace {

using vst3abi::ComPtr;

class PluginEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = std::make_unique<Osmivane>(iplug::InstanceInfo{});
    plugin = made.get();
    auto* object = new iplug::vst3::PluginObject(std::move(made));
    component = ComPtr<v3_component_cpp>::Adopt(object->ComponentFace());
    ASSERT_EQ(component->base.initialize(component.Get(), context.Interface()), V3_OK);
    controller = component.Query<v3_edit_controller_cpp>(v3_edit_controller_iid);
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->ctrl.set_component_handler(controller.Get(),
                                                     static_cast<v3_component_handler**>(handler.Interface())),
              V3_OK);
  }
  void TearDown() override {
    if (controller) controller->ctrl.set_component_handler(controller.Get(), nullptr);
    controller.Reset();
    if (component) component->base.terminate(component.Get());
    EXPECT_EQ(component.Reset(), 0u);
  }

  // The handler's lines for one parameter's begin, perform and end.
  std::vector<std::string> EditOf(int param) const {
    const std::string id = std::to_string(param);
    return {"edit begin " + id,
            "edit perform " + id + " " + FormatNumber(plugin->GetParam(param)->GetNormalized()),
            "edit end " + id};
  }

  std::vector<std::string> lines;
  HostApplication context{nullptr, nullptr};
  ComponentHandler handler{[this](const std::string& line) { lines.push_back(line); }};
  Osmivane* plugin = nullptr;
  ComPtr<v3_component_cpp> component;
  ComPtr<v3_edit_controller_cpp> controller;
};

TEST_F(PluginEdits, SetParameterAndInformHostIsOneBeginPerformEndAtTheHost) {
  plugin->SetParameterAndInformHost(kSrtPort, 9001.0);
  EXPECT_EQ(lines, EditOf(kSrtPort));
  EXPECT_EQ(plugin->Value(kSrtPort), 9001.0);
  EXPECT_EQ(handler.Performed(), 1u);
  // The host hands the performed value to the processor with the next block.
  std::vector<ComponentHandler::Edit> edits;
  handler.TryTake(edits);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].id, static_cast<v3_param_id>(kSrtPort));
  EXPECT_EQ(edits[0].normalized, plugin->GetParam(kSrtPort)->GetNormalized());
  EXPECT_EQ(controller->ctrl.get_parameter_normalised(controller.Get(), kSrtPort), edits[0].normalized);
}

TEST_F(PluginEdits, APastedAddressInformsTheHostOfEachFieldItSets) {
  std::string host, streamId, passphrase;
  plugin->ApplySrtUrl("srt://10.1.2.3:7001?latency=350", host, streamId, passphrase, kSrtPort, kSrtLatency);
  std::vector<std::string> expected = EditOf(kSrtPort);
  for (const std::string& line : EditOf(kSrtLatency)) expected.push_back(line);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(handler.Performed(), 2u);
}

TEST_F(PluginEdits, WithoutAHandlerTheValueIsStillSet) {
  ASSERT_EQ(controller->ctrl.set_component_handler(controller.Get(), nullptr), V3_OK);
  plugin->SetParameterAndInformHost(kSrtPort, 9002.0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(plugin->Value(kSrtPort), 9002.0);
}

// A host that sets up for real time and flags only the blocks of a faster-
// than-real-time export offline, in each process call (Ardour's freewheeling
// export): those blocks are rendered offline, the ones after them live again.
TEST_F(PluginEdits, EachProcessCallSaysWhetherItRendersOffline) {
  auto processor = component.Query<v3_audio_processor_cpp>(v3_audio_processor_iid);
  ASSERT_TRUE(processor);
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 512, 48000.0};
  ASSERT_EQ(processor->proc.setup_processing(processor.Get(), &setup), V3_OK);
  EXPECT_FALSE(plugin->GetRenderingOffline());
  std::vector<float> left(64), right(64);
  float* channels[2] = {left.data(), right.data()};
  v3_audio_bus_buffers in{2, 0, {channels}};
  v3_audio_bus_buffers out{2, 0, {channels}};
  for (const int32_t mode : {V3_OFFLINE, V3_REALTIME}) {
    v3_process_data data{};
    data.process_mode = mode;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = 64;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &in;
    data.outputs = &out;
    ASSERT_EQ(processor->proc.process(processor.Get(), &data), V3_OK);
    EXPECT_EQ(plugin->GetRenderingOffline(), mode == V3_OFFLINE);
  }
}

}  // namespace
}  // namespace osmivane::host
