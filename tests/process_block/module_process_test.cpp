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
#include "tests/support/module_instance.h"

namespace osmivane::test {
namespace {

class ModuleProcess : public ::testing::Test {
 protected:
  // One instance with `channels` in and out, set up for `rate` and `mode`.
  void Start(int channels, double rate, int32_t mode = V3_REALTIME) {
    instance = std::make_unique<ModuleInstance>();
    ASSERT_TRUE(instance->Ok());
    instance->Start(channels, rate, 512, mode == V3_OFFLINE);
    this->channels = channels;
  }
  void Stop() { instance.reset(); }

  // One block with separate input and output buffers; returns the output.
  Audio Run(Audio input, host::ParameterChanges* changes = nullptr) { return instance->Process(input, changes); }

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

  // A block's parameter changes, each at offset 0.
  static std::unique_ptr<host::ParameterChanges> Changes(std::initializer_list<std::pair<v3_param_id, double>> values) {
    auto changes = std::make_unique<host::ParameterChanges>();
    for (const auto& [id, value] : values) changes->Add(id, 0, value);
    return changes;
  }

  std::unique_ptr<ModuleInstance> instance;
  int channels = 2;
};

TEST_F(ModuleProcess, SendModeWithTransportsOffIsBitExactForEveryLayout) {
  for (int layout : {1, 2, 4, 6, 8}) {
    SCOPED_TRACE(::testing::Message() << layout << " channels");
    Start(layout, 48000.0);
    const auto off = Changes({{kNdi, 0.0}, {kSrt, 0.0}});
    const Audio audio = Signal();
    EXPECT_EQ(Run(audio, off.get()), audio);
    EXPECT_EQ(Run(audio), audio);
    Stop();
  }
}

TEST_F(ModuleProcess, ReceiveModeFadesTheInputOutAndBackIn) {
  Start(2, 48000.0);
  const Audio audio = Signal();
  const Audio fading = Run(audio, Changes({{kMode, 1.0}}).get());
  EXPECT_NE(fading[0][100], 0.0f);
  EXPECT_NE(fading[0][478], 0.0f) << "still fading at frame 479";
  for (int i = 479; i < 512; ++i) ASSERT_EQ(fading[1][i], 0.0f) << i;
  EXPECT_TRUE(Silent(Run(audio))) << "nothing received: silence";

  EXPECT_TRUE(Silent(Run(audio, Changes({{kMode, 0.0}}).get()))) << "the (silent) stream fades out first";
  const Audio back = Run(audio);
  EXPECT_EQ(back[0][0], static_cast<float>(static_cast<double>(audio[0][0]) * (1.0f / 480.0f)));
  EXPECT_EQ(back[0][479], audio[0][479]);
  EXPECT_EQ(Run(audio), audio);
}

TEST_F(ModuleProcess, OfflineReceiveIsSilentAndOfflineSendPasses) {
  Start(2, 48000.0, V3_OFFLINE);
  const Audio audio = Signal();
  EXPECT_EQ(Run(audio), audio);
  Run(audio, Changes({{kMode, 1.0}}).get());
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
}  // namespace osmivane::test
