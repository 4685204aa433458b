// The process block end to end: the real module run by the headless host
// (build/bin/osmivane-host) as a separate process, with WAV files in and out.
// Nothing feeds the receive ring here, so Receive mode plays silence. The
// bit-exact pass-through of every layout is the host's own test
// (tests/host/host_cli_test.cpp).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/host_program.h"
#include "tests/support/tone.h"
#include "tools/host/wav_reader.h"
#include "tools/host/wav_writer.h"

namespace osmivane::host {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

class HostRun : public osmivane::test::HostProgramTest {
 protected:
  // Writes `input` to in.wav, runs the host on it with `args` and reads out.wav.
  WavAudio Run(const WavAudio& input, const std::vector<std::string>& args, const std::string& env = "") {
    EXPECT_EQ(WriteWavFile(Path("in.wav"), input), "");
    std::vector<std::string> all = {"run", OSMIVANE_BUNDLE_PATH, "--input", Path("in.wav"), "--output", Path("out.wav")};
    all.insert(all.end(), args.begin(), args.end());
    const osmivane::test::HostResult result = Host(all, env);
    EXPECT_EQ(result.exit, 0) << result.out << result.err;
    WavReadResult r = ReadWavFile(Path("out.wav"));
    EXPECT_TRUE(r.audio) << r.error;
    return r.audio.value_or(WavAudio{});
  }

  static WavAudio Tone(int channels, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    return WavAudio{kRate, channels, osmivane::test::MakeTone(channels, frames, kRate, 997, 0.5)};
  }
};

float At(const WavAudio& audio, size_t frame, int channel) {
  return audio.samples[frame * static_cast<size_t>(audio.channels) + static_cast<size_t>(channel)];
}

// Frames [from, to) of every channel that are not equal to the input bit for
// bit, or not silent (either sign of zero: a faded negative sample is -0).
size_t Differing(const WavAudio& out, const WavAudio& in, size_t from, size_t to, bool silent) {
  size_t differing = 0;
  for (size_t f = from; f < to; ++f)
    for (int c = 0; c < out.channels; ++c)
      if (silent ? At(out, f, c) != 0.0f : !SameBits(At(out, f, c), At(in, f, c))) ++differing;
  return differing;
}

// The framework takes a parameter change for the whole block that holds it,
// so each switch lands on the first frame of its 512-frame block.
TEST_F(HostRun, ReceiveModeFadesTheTrackOutAndLeavingItFadesItBackIn) {
  const WavAudio in = Tone(2, 2.0);
  const WavAudio out = Run(in, {"--block", "512", "--set", "NDI=off", "--set-at", "0.5:Mode=Receive", "--set-at",
                                "1:Mode=Send"});
  ASSERT_EQ(out.samples.size(), in.samples.size());
  const size_t toReceive = 24000 / 512 * 512;
  const size_t toSend = 48000 / 512 * 512;
  EXPECT_EQ(Differing(out, in, 0, toReceive, false), 0u) << "Send mode before the switch";
  EXPECT_NE(At(out, toReceive + 478, 0), 0.0f) << "still fading on the 479th frame";
  EXPECT_EQ(Differing(out, in, toReceive + 479, toSend + 512, true), 0u)
      << "silent while nothing is received and while that silence fades out";
  const size_t back = toSend + 512;  // the stream's 480-frame fade-out ended in the block before
  const float step = 1.0f / 480.0f;
  EXPECT_EQ(At(out, back, 1), static_cast<float>(static_cast<double>(At(in, back, 1)) * step));
  EXPECT_NE(At(out, back + 478, 1), At(in, back + 478, 1));
  EXPECT_EQ(Differing(out, in, back + 479, in.Frames(), false), 0u) << "the ramp ends on its 480th frame";
}

TEST_F(HostRun, OfflineReceiveIsSilent) {
  const WavAudio in = Tone(2, 0.5);
  const WavAudio out = Run(in, {"--offline", "--set", "Mode=Receive"});
  EXPECT_EQ(Differing(out, in, 479, in.Frames(), true), 0u);
}

TEST_F(HostRun, GuardSilencesTheBlockWithABadSampleUnlessSwitchedOff) {
  const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()};
  for (float value : bad) {
    SCOPED_TRACE(value);
    WavAudio in = Tone(2, 0.1);
    in.samples[1000 * 2 + 1] = value;  // frame 1000 of channel 2: the block of frames 512 .. 1023
    const std::vector<std::string> args = {"--block", "512", "--set", "NDI=off"};
    const WavAudio guarded = Run(in, args);
    EXPECT_EQ(Differing(guarded, in, 0, 512, false), 0u);
    EXPECT_EQ(Differing(guarded, in, 512, 1024, true), 0u);
    EXPECT_EQ(Differing(guarded, in, 1024, in.Frames(), false), 0u);
    const WavAudio open = Run(in, args, "QUORVELLAN_OUTPUT_GUARD=off");
    EXPECT_EQ(Differing(open, in, 0, in.Frames(), false), 0u);
  }
}

TEST_F(HostRun, LargestFloatPasses) {
  WavAudio in = Tone(2, 0.1);
  in.samples[300] = std::numeric_limits<float>::max();
  in.samples[301] = -std::numeric_limits<float>::max();
  const WavAudio out = Run(in, {"--set", "NDI=off"});
  EXPECT_EQ(Differing(out, in, 0, in.Frames(), false), 0u);
}

}  // namespace
}  // namespace osmivane::host
