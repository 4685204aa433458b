#pragma once
// One plug-in instance of the real module, made and torn down the way a host
// does: create, initialize (with an optional host context), terminate,
// release.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_host_context.h"
#include "tests/vst3/test_host_objects.h"

namespace osmivane::testing {

class ModuleInstance {
 public:
  ModuleInstance(Module& module, v3_funknown** context = nullptr) {
    v3_plugin_factory** factory = module.Factory();
    v3_class_info info{};
    v3_cpp_obj(factory)->get_class_info(factory, 0, &info);
    void* object = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object) == V3_OK) {
      component = static_cast<v3_component**>(object);
      initialized = v3_cpp_obj_initialize(component, context) == V3_OK;
      iplug::vst3::QueryInterface(component, v3_edit_controller_iid, &object);
      controller = static_cast<v3_edit_controller**>(object);
      iplug::vst3::QueryInterface(component, v3_channel_context_info_listener_iid, &object);
      channel = static_cast<v3_channel_context_info_listener_cpp**>(object);
      iplug::vst3::QueryInterface(component, v3_osmivane_status_iid, &object);
      status = static_cast<v3_osmivane_status_cpp**>(object);
    }
    iplug::vst3::Release(factory);
  }
  ~ModuleInstance() {
    if (!component) return;
    v3_cpp_obj_terminate(component);
    iplug::vst3::Release(status);
    iplug::vst3::Release(channel);
    iplug::vst3::Release(controller);
    lastRelease = iplug::vst3::Release(component);
    EXPECT_EQ(lastRelease, 0u) << "the last reference frees the instance";
  }
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;

  bool Ok() const { return component && initialized && controller && channel && status; }

  std::vector<uint8_t> GetState() {
    MemoryStream stream;
    EXPECT_EQ(v3_cpp_obj(component)->get_state(component, stream.Ptr()), V3_OK);
    return stream.bytes;
  }
  bool SetState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream;
    stream.bytes = bytes;
    return v3_cpp_obj(component)->set_state(component, stream.Ptr()) == V3_OK;
  }
  double Normalized(v3_param_id id) { return v3_cpp_obj(controller)->get_parameter_normalised(controller, id); }
  void SetNormalized(v3_param_id id, double value) {
    v3_cpp_obj(controller)->set_parameter_normalised(controller, id, value);
  }
  void SetChannel(ChannelAttributes& attributes) {
    (*channel)->listener.set_channel_context_infos(channel, attributes.Ptr());
  }
  std::string StatusLines() {
    char buffer[4096];
    (*status)->status.get_status_lines(status, buffer, sizeof buffer);
    return buffer;
  }

  v3_component** component = nullptr;
  v3_edit_controller** controller = nullptr;
  v3_channel_context_info_listener_cpp** channel = nullptr;
  v3_osmivane_status_cpp** status = nullptr;
  bool initialized = false;
  uint32_t lastRelease = 1;
};

}  // namespace osmivane::testing
