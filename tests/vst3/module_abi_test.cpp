// The real module, loaded and driven through the VST3 C ABI as a host does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/iplug/iplug_vst3.h"
#include "tests/vst3/test_host_objects.h"

namespace osmivane::testing {
namespace {

std::string Utf16(const int16_t* text, size_t units) {
  return iplug::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), units);
}

// A host context that offers a run loop and counts its timers.
struct HostWithRunLoop {
  struct Loop {
    static const v3_run_loop_cpp kTable;
    Face<v3_run_loop_cpp, Loop> face{&kTable, this};
    int registered = 0, unregistered = 0;
    v3_timer_handler** timer = nullptr;
  };
  static const v3_host_application_cpp kTable;
  Face<v3_host_application_cpp, HostWithRunLoop> face{&kTable, this};
  Loop loop;
  v3_funknown** Ptr() { return reinterpret_cast<v3_funknown**>(&face); }
};

const v3_run_loop_cpp HostWithRunLoop::Loop::kTable = [] {
  using F = Face<v3_run_loop_cpp, Loop>;
  v3_run_loop_cpp t{};
  FillUnknown<v3_run_loop_cpp, Loop>(t, v3_run_loop_iid);
  t.loop.register_event_handler = [](void*, v3_event_handler**, int) -> v3_result { return V3_OK; };
  t.loop.unregister_event_handler = [](void*, v3_event_handler**) -> v3_result { return V3_OK; };
  t.loop.register_timer = [](void* self, v3_timer_handler** h, uint64_t) -> v3_result {
    ++F::Of(self)->registered;
    F::Of(self)->timer = h;
    iplug::vst3::AddRef(h);
    return V3_OK;
  };
  t.loop.unregister_timer = [](void* self, v3_timer_handler** h) -> v3_result {
    ++F::Of(self)->unregistered;
    F::Of(self)->timer = nullptr;
    iplug::vst3::Release(h);
    return V3_OK;
  };
  return t;
}();

const v3_host_application_cpp HostWithRunLoop::kTable = [] {
  using F = Face<v3_host_application_cpp, HostWithRunLoop>;
  v3_host_application_cpp t{};
  t.query_interface = [](void* self, const v3_tuid iid, void** out) -> v3_result {
    if (SameIid(iid, v3_run_loop_iid)) {
      *out = &F::Of(self)->loop.face;
      return V3_OK;
    }
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_host_application_iid)) {
      *out = self;
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  t.ref = [](void*) -> uint32_t { return 1; };
  t.unref = [](void*) -> uint32_t { return 1; };
  t.app.get_name = [](void*, v3_str_128 name) -> v3_result {
    iplug::CopyToUtf16("test host", reinterpret_cast<char16_t*>(name), 128);
    return V3_OK;
  };
  t.app.create_instance = [](void*, v3_tuid, v3_tuid, void**) -> v3_result { return V3_NOT_IMPLEMENTED; };
  return t;
}();

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = std::make_unique<Module>(ModulePath());
    ASSERT_TRUE(module->Loaded()) << module->Error();
    factory = module->Factory();
  }
  void TearDown() override {
    if (component) {
      v3_cpp_obj(component)->set_active(component, false);
      v3_cpp_obj_terminate(component);
      iplug::vst3::Release(processor);
      iplug::vst3::Release(controller);
      EXPECT_EQ(iplug::vst3::Release(component), 0u);  // the last reference frees the instance
    }
    iplug::vst3::Release(factory);
  }

  void Create(v3_funknown** context = nullptr) {
    v3_class_info info{};
    ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &info), V3_OK);
    void* object = nullptr;
    ASSERT_EQ(v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object), V3_OK);
    component = static_cast<v3_component**>(object);
    ASSERT_EQ(v3_cpp_obj_initialize(component, context), V3_OK);
    ASSERT_EQ(iplug::vst3::QueryInterface(component, v3_audio_processor_iid, &object), V3_OK);
    processor = static_cast<v3_audio_processor**>(object);
    ASSERT_EQ(iplug::vst3::QueryInterface(component, v3_edit_controller_iid, &object), V3_OK);
    controller = static_cast<v3_edit_controller**>(object);
  }

  bool Arrange(int channelsIn, int channelsOut) {
    v3_speaker_arrangement in = (1ull << channelsIn) - 1, out = (1ull << channelsOut) - 1;
    return v3_cpp_obj(processor)->set_bus_arrangements(processor, &in, 1, &out, 1) == V3_OK;
  }

  void Setup(double rate, int32_t block, int32_t mode = V3_REALTIME) {
    v3_process_setup setup{mode, V3_SAMPLE_32, block, rate};
    ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
    ASSERT_EQ(v3_cpp_obj(component)->set_active(component, true), V3_OK);
  }

  // Runs one block with in-place buffers; returns the output.
  std::vector<std::vector<float>> RunInPlace(std::vector<std::vector<float>> audio, ParamChanges* changes = nullptr) {
    std::vector<float*> ptrs;
    for (auto& ch : audio) ptrs.push_back(ch.data());
    EXPECT_EQ(ProcessFloatBlock(processor, ptrs, ptrs, static_cast<int32_t>(audio[0].size()), changes), V3_OK);
    return audio;
  }

  std::unique_ptr<Module> module;
  v3_plugin_factory** factory = nullptr;
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  v3_edit_controller** controller = nullptr;
};

TEST_F(ModuleTest, FactoryIsOneObjectThatDescribesTheClass) {
  v3_plugin_factory** again = module->Factory();
  EXPECT_EQ(again, factory);
  iplug::vst3::Release(again);

  v3_factory_info info{};
  ASSERT_EQ(v3_cpp_obj(factory)->get_factory_info(factory, &info), V3_OK);
  EXPECT_STREQ(info.vendor, "Quorvellan");
  EXPECT_STREQ(info.email, "");
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(v3_cpp_obj(factory)->num_classes(factory), 1);

  void* f2 = nullptr;
  ASSERT_EQ(iplug::vst3::QueryInterface(factory, v3_plugin_factory_2_iid, &f2), V3_OK);
  auto** factory2 = static_cast<v3_plugin_factory_2**>(f2);
  v3_class_info_2 c2{};
  ASSERT_EQ(v3_cpp_obj(factory2)->get_class_info_2(factory2, 0, &c2), V3_OK);
  const uint8_t expectedId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                  0x51, 0x76, 0x6C, 0x6E, 0x51, 0x76, 0x4B, 0x72};
  EXPECT_EQ(std::memcmp(c2.class_id, expectedId, 16), 0);
  EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(c2.category, "Audio Module Class");
  EXPECT_STREQ(c2.name, "Osmivane");
  EXPECT_EQ(c2.class_flags, 2u);
  EXPECT_STREQ(c2.sub_categories, "Fx|Network");
  EXPECT_STREQ(c2.vendor, "");
  EXPECT_STREQ(c2.version, "0.6.3");
  EXPECT_STREQ(c2.sdk_version, "VST 3.8.1");
  iplug::vst3::Release(f2);

  void* f3 = nullptr;
  ASSERT_EQ(iplug::vst3::QueryInterface(factory, v3_plugin_factory_3_iid, &f3), V3_OK);
  auto** factory3 = static_cast<v3_plugin_factory_3**>(f3);
  v3_class_info_3 c3{};
  ASSERT_EQ(v3_cpp_obj(factory3)->get_class_info_utf16(factory3, 0, &c3), V3_OK);
  EXPECT_EQ(Utf16(c3.name, 64), "Osmivane");
  EXPECT_EQ(Utf16(c3.version, 64), "0.6.3");
  iplug::vst3::Release(f3);

  v3_tuid wrong = {};
  void* object = nullptr;
  EXPECT_NE(v3_cpp_obj(factory)->create_instance(factory, wrong, v3_component_iid, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ModuleTest, ParametersAndTheirHostTexts) {
  Create();
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_count(controller), 23);
  v3_param_info info{};
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_info(controller, 12, &info), V3_OK);
  EXPECT_EQ(info.param_id, 12u);
  EXPECT_EQ(Utf16(info.title, 128), "Mode");
  EXPECT_EQ(info.step_count, 1);
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_info(controller, 22, &info), V3_OK);
  EXPECT_EQ(info.param_id, iplug::IPlugVST3::kBypassParamId);
  EXPECT_TRUE(info.flags & V3_PARAM_IS_BYPASS);

  struct Case {
    v3_param_id id;
    double normalized;
    const char* text;
  } cases[] = {{12, 1.0, "Receive"}, {2, 0.0, "-inf"}, {7, 0.0, "auto 192 kbps"}, {1, 1.0, "on"}};
  for (const auto& c : cases) {
    v3_str_128 text{};
    ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_string_for_value(controller, c.id, c.normalized, text), V3_OK);
    EXPECT_EQ(Utf16(text, 128), c.text);
  }

  std::u16string receive = u"Receive";
  double normalized = -1;
  ASSERT_EQ(v3_cpp_obj(controller)->get_parameter_value_for_string(
                controller, 12, reinterpret_cast<int16_t*>(receive.data()), &normalized),
            V3_OK);
  EXPECT_EQ(normalized, 1.0);
  EXPECT_DOUBLE_EQ(v3_cpp_obj(controller)->normalised_parameter_to_plain(controller, 8, 0.0), 1.0);
}

TEST_F(ModuleTest, BusArrangementsOfferEqualCountsOnly) {
  Create();
  struct Case {
    int in, out;
    bool ok;
  } cases[] = {{1, 1, true}, {2, 2, true}, {4, 4, true}, {6, 6, true}, {8, 8, true},
               {3, 3, false}, {2, 1, false}, {16, 16, false}};
  for (const auto& c : cases) EXPECT_EQ(Arrange(c.in, c.out), c.ok) << c.in << "-" << c.out;
}

TEST_F(ModuleTest, SendModePassesAudioThroughBitExactInPlace) {
  Create();
  for (int channels : {1, 2, 8}) {
    ASSERT_TRUE(Arrange(channels, channels));
    Setup(48000.0, 256);
    std::vector<std::vector<float>> audio(channels, std::vector<float>(256));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < 256; ++i) audio[c][i] = std::sin(0.01f * i * (c + 1)) * 0.7f + 1e-30f * i;
    EXPECT_EQ(RunInPlace(audio), audio) << channels;
  }
}

TEST_F(ModuleTest, HostBypassPassesTheInputThrough) {
  Create();
  Setup(44100.0, 64);
  ParamChanges changes;
  changes.Add(iplug::IPlugVST3::kBypassParamId, 1.0);
  std::vector<std::vector<float>> audio(2, std::vector<float>(64, 0.25f));
  EXPECT_EQ(RunInPlace(audio, &changes), audio);
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, iplug::IPlugVST3::kBypassParamId), 1.0);
}

TEST_F(ModuleTest, BlocksLargerThanTheSetupAreStillProcessed) {
  Create();
  Setup(48000.0, 32);
  std::vector<std::vector<float>> audio(2, std::vector<float>(10000));
  for (int i = 0; i < 10000; ++i) audio[0][i] = audio[1][i] = static_cast<float>(i);
  EXPECT_EQ(RunInPlace(audio), audio);
}

TEST_F(ModuleTest, StateSavedAndRestoredThroughTheStreams) {
  Create();
  ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, 8, 0.5), V3_OK);
  const double saved = v3_cpp_obj(controller)->get_parameter_normalised(controller, 8);
  MemoryStream state;
  ASSERT_EQ(v3_cpp_obj(component)->get_state(component, state.Ptr()), V3_OK);
  ASSERT_FALSE(state.bytes.empty());
  ASSERT_EQ(v3_cpp_obj(controller)->set_parameter_normalised(controller, 8, 0.0), V3_OK);
  ASSERT_EQ(v3_cpp_obj(component)->set_state(component, state.Ptr()), V3_OK);
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, 8), saved);

  MemoryStream broken;
  broken.bytes = {1, 2, 3};
  EXPECT_NE(v3_cpp_obj(component)->set_state(component, broken.Ptr()), V3_OK);
  EXPECT_EQ(v3_cpp_obj(controller)->get_parameter_normalised(controller, 8), saved);
}

TEST_F(ModuleTest, IdleTimerUsesTheHostRunLoopAndLeavesItAtTerminate) {
  HostWithRunLoop host;
  Create(host.Ptr());
  EXPECT_EQ(host.loop.registered, 1);
  ASSERT_NE(host.loop.timer, nullptr);
  v3_cpp_obj(host.loop.timer)->on_timer(host.loop.timer);  // a tick on the host's thread
  v3_cpp_obj_terminate(component);
  EXPECT_EQ(host.loop.unregistered, 1);
  EXPECT_EQ(host.loop.timer, nullptr);
}

TEST_F(ModuleTest, InstancesComeAndGoWithoutLeavingThreadsBehind) {
  for (int i = 0; i < 50; ++i) {
    Create();
    v3_cpp_obj_terminate(component);
    iplug::vst3::Release(processor);
    iplug::vst3::Release(controller);
    ASSERT_EQ(iplug::vst3::Release(component), 0u);
    component = nullptr;
  }
}

}  // namespace
}  // namespace osmivane::testing
