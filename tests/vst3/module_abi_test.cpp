// The real module, loaded and driven through the VST3 C ABI as a host does.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/iplug/iplug_vst3.h"
#include "tests/support/module_instance.h"

namespace osmivane::test {
namespace {

using vst3abi::ComPtr;

// Calls the loaded module through its VST3 interfaces and checks what a host would get back:
// factory records, parameters and their texts, bus layouts, audio, saved state and the idle timer.
// The fixture gives each test a module instance of its own and ends the test early when the module
// did not load. Tests that process audio first call Start with channels, sample rate and block
// size. Calls made directly on an interface pass the object pointer again as the first argument,
// as the C ABI requires.
std::string Utf16(const int16_t* text, size_t units) {
  return iplug::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), units);
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module = LoadedModule(&error);
    ASSERT_NE(module, nullptr) << error;
  }

  v3_audio_processor** Processor() const { return p->Processor(); }
  v3_edit_controller** Controller() const { return p->Controller(); }

  // An arrangement is a bit mask with one bit per speaker, so n channels become the n lowest bits:
  // 2 gives 3 and 8 gives 255. One input bus and one output bus are proposed, and any result but
  // V3_OK counts as a refusal.
  bool Arrange(int channelsIn, int channelsOut) {
    v3_speaker_arrangement in = (1ull << channelsIn) - 1, out = (1ull << channelsOut) - 1;
    return v3_cpp_obj(Processor())->set_bus_arrangements(Processor(), &in, 1, &out, 1) == V3_OK;
  }

  host::Vst3Module* module = nullptr;
  ModuleInstance p;
};

TEST_F(ModuleTest, FactoryIsOneObjectThatDescribesTheClass) {
  const auto& factory = module->Factory();
  // RTLD_NOLOAD yields a handle only if the library is already loaded, so the entry point below
  // belongs to the copy under test. The handle adds a reference that dlclose gives back.
  void* library = ::dlopen(module->LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto getFactory = reinterpret_cast<void* (*)()>(::dlsym(library, "GetPluginFactory"));
  ASSERT_NE(getFactory, nullptr);
  auto again = ComPtr<v3_plugin_factory_cpp>::Adopt(getFactory());
  EXPECT_EQ(static_cast<void*>(again.Get()), static_cast<void*>(factory.Get()));
  // Gives back the reference that GetPluginFactory handed out before the library handle is closed.
  again.Reset();
  ::dlclose(library);

  v3_factory_info info{};
  ASSERT_EQ(factory->v1.get_factory_info(factory.Get(), &info), V3_OK);
  EXPECT_STREQ(info.vendor, "Quorvellan");
  EXPECT_STREQ(info.email, "");
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(factory->v1.num_classes(factory.Get()), 1);

  auto factory2 = factory.Query<v3_plugin_factory_cpp>(v3_plugin_factory_2_iid);
  ASSERT_TRUE(factory2);
  v3_class_info_2 c2{};
  ASSERT_EQ(factory2->v2.get_class_info_2(factory2.Get(), 0, &c2), V3_OK);
  // Hosts keep this id in saved projects to find the class again, so a changed byte would leave
  // those projects without the plug-in.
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

  auto factory3 = factory.Query<v3_plugin_factory_cpp>(v3_plugin_factory_3_iid);
  ASSERT_TRUE(factory3);
  v3_class_info_3 c3{};
  ASSERT_EQ(factory3->v3.get_class_info_utf16(factory3.Get(), 0, &c3), V3_OK);
  EXPECT_EQ(Utf16(c3.name, 64), "Osmivane");
  EXPECT_EQ(Utf16(c3.version, 64), "0.6.3");

  v3_tuid wrong = {};
  EXPECT_EQ(module->CreateInstance(wrong, v3_component_iid), nullptr);
}

TEST_F(ModuleTest, ParametersAndTheirHostTexts) {
  ASSERT_EQ(v3_cpp_obj(Controller())->get_parameter_count(Controller()), 23);
  v3_param_info info{};
  ASSERT_EQ(v3_cpp_obj(Controller())->get_parameter_info(Controller(), 12, &info), V3_OK);
  EXPECT_EQ(info.param_id, 12u);
  EXPECT_EQ(Utf16(info.title, 128), "Mode");
  // In VST3 a step count of 1 means a switch with two states, so the normalized values are 0 and
  // 1.
  EXPECT_EQ(info.step_count, 1);
  ASSERT_EQ(v3_cpp_obj(Controller())->get_parameter_info(Controller(), 22, &info), V3_OK);
  EXPECT_EQ(info.param_id, iplug::IPlugVST3::kBypassParamId);
  EXPECT_TRUE(info.flags & V3_PARAM_IS_BYPASS);

  struct Case {
    v3_param_id id;
    double normalized;
    const char* text;
  } cases[] = {{12, 1.0, "Receive"}, {2, 0.0, "-inf"}, {7, 0.0, "auto 192 kbps"}, {1, 1.0, "on"}};
  for (const auto& c : cases) EXPECT_EQ(p->DisplayText(c.id, c.normalized), c.text);

  EXPECT_EQ(p->ValueForText(12, "Receive"), 1.0);
  // The fallback of -1 turns a missing answer into a failed comparison with 1.0.
  EXPECT_DOUBLE_EQ(p->NormalizedToPlain(8, 0.0).value_or(-1), 1.0);
}

// Equal counts are required but not enough: 3-3 and 16-16 are refused as well as 2-1.
TEST_F(ModuleTest, BusArrangementsOfferEqualCountsOnly) {
  struct Case {
    int in, out;
    bool ok;
  } cases[] = {{1, 1, true}, {2, 2, true}, {4, 4, true}, {6, 6, true}, {8, 8, true},
               {3, 3, false}, {2, 1, false}, {16, 16, false}};
  for (const auto& c : cases) EXPECT_EQ(Arrange(c.in, c.out), c.ok) << c.in << "-" << c.out;
}

// The comparison is exact, so a gain that only rounds the last bit would fail. Each channel has
// its own pitch, so swapped channels would show too.
TEST_F(ModuleTest, SendModePassesAudioThroughBitExactInPlace) {
  for (int channels : {1, 2, 8}) {
    p.Start(channels, 48000.0, 256);
    Audio audio(channels, std::vector<float>(256));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < 256; ++i) audio[c][i] = std::sin(0.01f * i * (c + 1)) * 0.7f + 1e-30f * i;
    EXPECT_EQ(p.Process(audio, nullptr, true), audio) << channels;
  }
}

TEST_F(ModuleTest, HostBypassPassesTheInputThrough) {
  p.Start(2, 44100.0, 64);
  host::ParameterChanges changes;
  // Offset 0 puts the change at the first sample, so the whole block is processed with bypass on.
  changes.Add(iplug::IPlugVST3::kBypassParamId, 0, 1.0);
  Audio audio(2, std::vector<float>(64, 0.25f));
  EXPECT_EQ(p.Process(audio, &changes, true), audio);
  // The audio alone proves little, since send mode passes it through as well; this shows that the
  // change arrived.
  EXPECT_EQ(p->Normalized(iplug::IPlugVST3::kBypassParamId), 1.0);
}

TEST_F(ModuleTest, BlocksLargerThanTheSetupAreStillProcessed) {
  p.Start(2, 48000.0, 32);
  Audio audio(2, std::vector<float>(10000));
  // Whole numbers up to 9999 are exact in a float and all differ, so a lost, repeated or misplaced
  // piece would show. In steps of 32 the block is 312 full pieces and a rest of 16.
  for (int i = 0; i < 10000; ++i) audio[0][i] = audio[1][i] = static_cast<float>(i);
  EXPECT_EQ(p.Process(audio, nullptr, true), audio);
}

TEST_F(ModuleTest, StateSavedAndRestoredThroughTheStreams) {
  ASSERT_TRUE(p->SetNormalized(8, 0.5));
  const double saved = p->Normalized(8);
  const std::vector<uint8_t> state = p.GetState();
  ASSERT_FALSE(state.empty());
  // Moves the value away first, so that only the restored state can bring it back.
  ASSERT_TRUE(p->SetNormalized(8, 0.0));
  ASSERT_TRUE(p.SetState(state));
  EXPECT_EQ(p->Normalized(8), saved);

  // A state that is refused must also leave the parameters as they were.
  EXPECT_FALSE(p.SetState({1, 2, 3}));
  EXPECT_EQ(p->Normalized(8), saved);
}

TEST_F(ModuleTest, IdleTimerUsesTheHostRunLoopAndLeavesItAtTerminate) {
  // Declared before the instance that uses it, so it is still there when that instance removes its
  // timer.
  host::RunLoop loop;
  ModuleInstance onLoop(nullptr, &loop);
  ASSERT_TRUE(onLoop.Ok());
  EXPECT_EQ(loop.TimerCount(), 1u);
  // Runs the loop in steps of 10 ms until the first callback, for about 5 s at most.
  for (int i = 0; i < 500 && loop.TimerCallbacks() == 0; ++i) loop.RunFor(std::chrono::milliseconds(10));
  EXPECT_GT(loop.TimerCallbacks(), 0u) << "a tick on the host's thread";
  EXPECT_EQ(onLoop.instance->Close(), 0u);
  onLoop.instance.reset();
  EXPECT_EQ(loop.TimerCount(), 0u);
  EXPECT_EQ(loop.ReleaseAll(), 0u);
}

TEST_F(ModuleTest, InstancesComeAndGoWithoutLeavingThreadsBehind) {
  for (int i = 0; i < 50; ++i) {
    // Ends with each turn of the loop, so the next instance is made only after this one is gone.
    ModuleInstance instance;  // checks that the last release frees it
    ASSERT_TRUE(instance.Ok());
  }
}

}  // namespace
}  // namespace osmivane::test
