// The process block through the real module, loaded and driven through the
// VST3 C ABI as a host drives it: 32-bit host buffers, parameter changes at
// the start of a block. Nothing feeds the receive ring from outside the
// module, so Receive mode here plays silence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "plugin/parameters.h"
#include "tests/vst3/test_host_objects.h"

namespace osmivane::testing {
namespace {

using Audio = std::vector<std::vector<float>>;

// Loaded once and kept for the process, as hosts keep a module: unloading
// it would leave the allocations of the libraries it pulled in unreachable,
// which the leak checker reports.
Module& LoadedModule() {
  static Module* module = new Module(ModulePath());
  return *module;
}

class ModuleProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadedModule().Loaded()) << LoadedModule().Error();
    factory = LoadedModule().Factory();
  }
  void TearDown() override {
    Stop();
    iplug::vst3::Release(factory);
  }

  void Stop() {
    if (!component) return;
    v3_cpp_obj(component)->set_active(component, false);
    v3_cpp_obj_terminate(component);
    iplug::vst3::Release(processor);
    iplug::vst3::Release(component);
    component = nullptr;
    processor = nullptr;
  }

  // One instance with `channels` in and out, set up for `rate` and `mode`.
  void Start(int channels, double rate, int32_t mode = V3_REALTIME) {
    v3_class_info info{};
    ASSERT_EQ(v3_cpp_obj(factory)->get_class_info(factory, 0, &info), V3_OK);
    void* object = nullptr;
    ASSERT_EQ(v3_cpp_obj(factory)->create_instance(factory, info.class_id, v3_component_iid, &object), V3_OK);
    component = static_cast<v3_component**>(object);
    ASSERT_EQ(v3_cpp_obj_initialize(component, nullptr), V3_OK);
    ASSERT_EQ(iplug::vst3::QueryInterface(component, v3_audio_processor_iid, &object), V3_OK);
    processor = static_cast<v3_audio_processor**>(object);
    v3_speaker_arrangement in = (1ull << channels) - 1, out = in;
    ASSERT_EQ(v3_cpp_obj(processor)->set_bus_arrangements(processor, &in, 1, &out, 1), V3_OK);
    v3_process_setup setup{mode, V3_SAMPLE_32, 512, rate};
    ASSERT_EQ(v3_cpp_obj(processor)->setup_processing(processor, &setup), V3_OK);
    ASSERT_EQ(v3_cpp_obj(component)->set_active(component, true), V3_OK);
    this->channels = channels;
    this->mode = mode;
  }

  // One block with separate input and output buffers; returns the output.
  Audio Run(Audio input, ParamChanges* changes = nullptr) {
    Audio output(input.size(), std::vector<float>(input[0].size(), 12345.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& ch : input) inPtrs.push_back(ch.data());
    for (auto& ch : output) outPtrs.push_back(ch.data());
    EXPECT_EQ(ProcessFloatBlock(processor, inPtrs, outPtrs, static_cast<int32_t>(input[0].size()), changes, mode),
              V3_OK);
    return output;
  }

  Audio Signal(int frames = 512) const {
    Audio audio(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < frames; ++i)
        audio[c][i] = std::sin(0.013f * static_cast<float>(i) * static_cast<float>(c + 1)) * 0.8f + 1e-30f;
    return audio;
  }

  static bool Silent(const Audio& audio) {
    for (const auto& ch : audio)
      for (float s : ch)
        if (s != 0.0f) return false;
    return true;
  }

  v3_plugin_factory** factory = nullptr;
  v3_component** component = nullptr;
  v3_audio_processor** processor = nullptr;
  int channels = 2;
  int32_t mode = V3_REALTIME;
};

TEST_F(ModuleProcess, SendModeWithTransportsOffIsBitExactForEveryLayout) {
  for (int layout : {1, 2, 4, 6, 8}) {
    SCOPED_TRACE(::testing::Message() << layout << " channels");
    Start(layout, 48000.0);
    ParamChanges off;
    off.Add(kNdi, 0.0);
    off.Add(kSrt, 0.0);
    const Audio audio = Signal();
    EXPECT_EQ(Run(audio, &off), audio);
    EXPECT_EQ(Run(audio), audio);
    Stop();
  }
}

TEST_F(ModuleProcess, ReceiveModeFadesTheInputOutAndBackIn) {
  Start(2, 48000.0);
  const Audio audio = Signal();
  ParamChanges receive;
  receive.Add(kMode, 1.0);
  const Audio fading = Run(audio, &receive);
  EXPECT_NE(fading[0][100], 0.0f);
  EXPECT_NE(fading[0][478], 0.0f) << "still fading at frame 479";
  for (int i = 479; i < 512; ++i) ASSERT_EQ(fading[1][i], 0.0f) << i;
  EXPECT_TRUE(Silent(Run(audio))) << "nothing received: silence";

  ParamChanges send;
  send.Add(kMode, 0.0);
  EXPECT_TRUE(Silent(Run(audio, &send))) << "the (silent) stream fades out first";
  const Audio back = Run(audio);
  EXPECT_EQ(back[0][0], static_cast<float>(static_cast<double>(audio[0][0]) * (1.0f / 480.0f)));
  EXPECT_EQ(back[0][479], audio[0][479]);
  EXPECT_EQ(Run(audio), audio);
}

TEST_F(ModuleProcess, OfflineReceiveIsSilentAndOfflineSendPasses) {
  Start(2, 48000.0, V3_OFFLINE);
  const Audio audio = Signal();
  EXPECT_EQ(Run(audio), audio);
  ParamChanges receive;
  receive.Add(kMode, 1.0);
  Run(audio, &receive);
  EXPECT_TRUE(Silent(Run(audio)));
}

TEST_F(ModuleProcess, GuardSilencesABlockWithAnInfinity) {
  Start(2, 48000.0);
  Audio audio = Signal();
  audio[1][511] = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(Silent(Run(audio)));
  audio[1][511] = std::numeric_limits<float>::max();
  EXPECT_EQ(Run(audio), audio) << "the largest float itself passes";
}

TEST_F(ModuleProcess, GuardOffLetsTheInfinityThrough) {
  ::setenv("QUORVELLAN_OUTPUT_GUARD", "off", 1);
  Start(2, 48000.0);
  ::unsetenv("QUORVELLAN_OUTPUT_GUARD");
  Audio audio = Signal();
  audio[0][7] = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(Run(audio), audio);
}

}  // namespace
}  // namespace osmivane::testing
