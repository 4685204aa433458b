// Osmivane::ProcessBlock and the receive path behind it, driven on the plug-in
// object directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/db_to_gain.h"
#include "engine/denormal_guard.h"
#include "plugin/parameters.h"
#include "tests/process_block/plugin_rig.h"

namespace osmivane {
namespace {

using osmivane::test::Pattern;
using osmivane::test::PluginRig;

// Plays the receive ring steadily: mode Receive, the input faded out, the
// target (80 ms) buffered and the fade-in over.
void StartReceiving(PluginRig& rig) {
  rig.Set(kMode, 1);
  // One default block of 512 frames is enough for the whole 480-frame fade at 48 kHz.
  rig.Process();  // the input fades out
  rig.Process();  // the engine starts: the ring is emptied
  // 60 blocks of 512 frames are 0.64 s, which leaves room after the 0.5 s window for the fade-in
  // to finish.
  rig.Receive(60);  // a window of arrivals watched (0.5 s), then the fade-in
  // A failed ASSERT returns from this helper only; the calling test carries on with its own
  // checks.
  ASSERT_TRUE(rig.plugin.Playout().receiving.load());
}

TEST(ProcessBlockSend, PassThroughIsBitExactForEveryLayoutAndFeedsBothTaps) {
  for (int channels : {1, 2, 4, 6, 8}) {
    SCOPED_TRACE(::testing::Message() << channels << " channels");
    PluginRig rig(48000.0, channels);
    rig.plugin.NdiSendTap().Enable();
    rig.plugin.SrtSendTap().Enable();
    rig.Process();
    for (int c = 0; c < channels; ++c) EXPECT_EQ(rig.out[c], rig.in[c]);
    for (SendTap* tap : {&rig.plugin.NdiSendTap(), &rig.plugin.SrtSendTap()}) {
      AudioRing& ring = *tap->Ring();
      // A fresh ring starts at position 0, so one block moves the write position by exactly its
      // length.
      ASSERT_EQ(ring.WritePos(), static_cast<uint64_t>(rig.block));
      EXPECT_EQ(tap->Channels(), channels);
      for (int i = 0; i < rig.block; i += 97) {
        for (int c = 0; c < AudioRing::kChannels; ++c) {
          // The ring is wider than the smaller layouts, and its channels beyond the layout have to
          // read as zero. The cast matters because the input values are not exact in float.
          const float expected = c < channels ? static_cast<float>(PluginRig::Input(i, c)) : 0.0f;
          EXPECT_EQ(ring.Load(static_cast<uint64_t>(i), c), expected) << i << "/" << c;
        }
      }
    }
  }
}

TEST(ProcessBlockSend, InPlaceBuffersPassUnchanged) {
  PluginRig rig;
  rig.plugin.SrtSendTap().Enable();
  const auto before = rig.in;
  // The input pointers serve as the outputs too. The tap check below then shows that what was sent
  // is still the untouched input.
  rig.plugin.ProcessBlock(rig.inPtrs.data(), rig.inPtrs.data(), rig.block);
  EXPECT_EQ(rig.in, before);
  EXPECT_EQ(rig.plugin.SrtSendTap().Ring()->Load(5, 1), static_cast<float>(PluginRig::Input(5, 1)));
}

TEST(ProcessBlockSend, TapLevelsAndTheChannelsChoiceShapeWhatIsSent) {
  PluginRig rig(48000.0, 8);
  rig.plugin.NdiSendTap().Enable();
  rig.plugin.SrtSendTap().Enable();
  rig.Set(kChannels, 2);  // "2"
  rig.Set(kNdiLevel, -6.0);
  rig.Set(kSrtLevel, -60.0);
  rig.Process();
  EXPECT_EQ(rig.out[7], rig.in[7]) << "the track itself passes whole";
  AudioRing& ndi = *rig.plugin.NdiSendTap().Ring();
  EXPECT_EQ(rig.plugin.NdiSendTap().Channels(), 2);
  // The sample is narrowed to float before it is multiplied by the float gain, about 0.501.
  // Multiplying in double first could round differently and fail the exact comparison.
  EXPECT_EQ(ndi.Load(10, 1), DbToGain(-6.0) * static_cast<float>(PluginRig::Input(10, 1)));
  EXPECT_EQ(ndi.Load(10, 2), 0.0f);
  // -60 dB is a gain of exactly 0, so this tap carries zeros while the other keeps its own level.
  EXPECT_EQ(rig.plugin.SrtSendTap().Ring()->Load(10, 0), 0.0f);
}

TEST(ProcessBlockSend, OfflineRenderingPassesTheInputAndSendsNothing) {
  PluginRig rig;
  rig.plugin.NdiSendTap().Enable();
  rig.plugin.SrtSendTap().Enable();
  rig.plugin.SetRenderingOffline(true);
  rig.Process();
  EXPECT_EQ(rig.out[0], rig.in[0]);
  EXPECT_EQ(rig.plugin.NdiSendTap().Ring()->WritePos(), 0u);
  EXPECT_EQ(rig.plugin.SrtSendTap().Ring()->WritePos(), 0u);
}

TEST(ProcessBlockSend, BypassStillFeedsTheTapsUntilTheSendersStop) {
  PluginRig rig;
  rig.plugin.NdiSendTap().Enable();
  rig.Set(kBypass, 1);
  rig.Process();
  EXPECT_EQ(rig.out[1], rig.in[1]);
  EXPECT_EQ(rig.plugin.NdiSendTap().Ring()->WritePos(), static_cast<uint64_t>(rig.block));
}

TEST(ProcessBlockSend, MonoInputFeedsBothOutputsAndNoInputIsSilence) {
  {
    // One input and two outputs; without the fourth argument the rig connects as many outputs as
    // inputs.
    PluginRig rig(48000.0, 1, 512, 2);
    rig.Process();
    EXPECT_EQ(rig.out[0], rig.in[0]);
    EXPECT_EQ(rig.out[1], rig.in[0]);
  }
  {
    // The rig fills all eight input buffers whatever the connection count, so silence here shows
    // that unconnected buffers are not read.
    PluginRig rig(48000.0, 0, 512, 2);
    rig.plugin.NdiSendTap().Enable();
    rig.Process();
    EXPECT_TRUE(rig.Silent(0));
    EXPECT_TRUE(rig.Silent(1));
    EXPECT_EQ(rig.plugin.NdiSendTap().Ring()->WritePos(), 0u) << "nothing to send without inputs";
  }
}

TEST(ProcessBlockReceive, TapsAreNotFedInReceiveMode) {
  PluginRig rig;
  rig.plugin.NdiSendTap().Enable();
  rig.Set(kMode, 1);
  rig.Process();
  // Feeding stops with the very block that enters Receive, although that block still plays the
  // fading input.
  EXPECT_EQ(rig.plugin.NdiSendTap().Ring()->WritePos(), 0u);
}

TEST(ProcessBlockReceive, EnteringReceiveFadesTheInputOutThenPlaysTheRingAfterTheTarget) {
  PluginRig rig;
  rig.Set(kMode, 1);
  rig.Process();
  const float step = 1.0f / 480.0f;
  float gain = 1.0f;
  for (int i = 0; i < rig.block; ++i) {
    // The gain moves before it scales, so frame 0 is already at 1 - 1/480. It reaches 0 at frame
    // 479 and the last 32 frames of the block are silent.
    gain = std::max(gain - step, 0.0f);
    ASSERT_EQ(rig.out[0][i], rig.in[0][i] * gain) << i;
  }
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 0) << "the stream is not played in the fading block";

  // The engine starts in the block after the fade, which is where the reset is counted.
  rig.Process();
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 1);
  int silentBlocks = 0;
  // The limit of 100 blocks ends the loop if playing never starts; the count check below then
  // fails.
  while (!rig.plugin.Playout().receiving.load() && silentBlocks < 100) {
    rig.Receive(1);
    // Read again after the block, because the block that starts playing is not expected to be
    // silent and must not be counted.
    if (!rig.plugin.Playout().receiving.load()) {
      EXPECT_TRUE(rig.Silent(0));
      ++silentBlocks;
    }
  }
  // The playout watches one window of arrivals (0.5 s, 46.9 blocks of 512
  // frames) before it settles the read position: the block that completes
  // it plays.
  EXPECT_EQ(silentBlocks, 46);
  // Two more blocks take the fade-in past its 480 frames, so the samples below can be compared at
  // full gain.
  rig.Receive(2);
  // The read position now stands just after the block, so going back one block length gives the
  // ring frame of the first output sample.
  const uint64_t first = rig.BlockStart();
  for (int i = 0; i < rig.block; ++i) {
    ASSERT_EQ(rig.out[0][i], static_cast<double>(Pattern(first + i, 0))) << i;
    ASSERT_EQ(rig.out[1][i], static_cast<double>(Pattern(first + i, 1))) << i;
  }
  EXPECT_EQ(rig.plugin.Playout().dropouts.load(), 0);
}

TEST(ProcessBlockReceive, LeavingReceiveFadesTheStreamOutThenTheInputIn) {
  // Both ways out of Receive have to give the same sequence, so one set of expectations serves
  // them.
  for (const int how : {0, 1}) {
    SCOPED_TRACE(how == 0 ? "Mode back to Send" : "Bypass on");
    PluginRig rig;
    StartReceiving(rig);
    if (how == 0) rig.Set(kMode, 0);
    if (how == 1) rig.Set(kBypass, 1);
    rig.Receive(1);
    const uint64_t first = rig.BlockStart();
    const float step = 1.0f / 480.0f;
    float fade = 1.0f;
    for (int i = 0; i < rig.block; ++i) {
      // The stream's fade uses the same order as the input's: step first, then scale.
      fade = std::max(fade - step, 0.0f);
      ASSERT_EQ(rig.out[0][i], static_cast<double>(Pattern(first + i, 0)) * fade) << i;
    }
    // The input starts rising at the start of the next block, not on the frame after the stream
    // reached zero, so the gain begins again from 0 here.
    rig.Receive(1);
    float gain = 0.0f;
    for (int i = 0; i < rig.block; ++i) {
      gain = std::min(gain + step, 1.0f);
      ASSERT_EQ(rig.out[1][i], rig.in[1][i] * gain) << i;
    }
    rig.Receive(1);
    EXPECT_EQ(rig.out[0], rig.in[0]);
  }
}

TEST(ProcessBlockReceive, OfflineRenderingInReceiveModeIsSilentAndLeavesTheRing) {
  PluginRig rig;
  rig.plugin.SetRenderingOffline(true);
  rig.Set(kMode, 1);
  rig.Receive(3);
  EXPECT_TRUE(rig.Silent(0));
  EXPECT_TRUE(rig.Silent(1));
  // Three blocks have arrived, yet offline rendering consumes none of them.
  EXPECT_EQ(rig.plugin.ReceiveRing().ReadPos(), 0u);
}

// Every 10 ms fade of the block at the common rates, measured on the output:
// the input falling, the stream fading in, the stream fading out and the
// input coming back. Each takes the frames the float step gives, one more
// than rate x 0.01 at 96 and 192 kHz.
TEST(ProcessBlockReceive, FadeLengthsFollowTheFloatStep) {
  const struct {
    double rate;
    int frames;
  } cases[] = {{44100, 441}, {48000, 480}, {88200, 882}, {96000, 961}, {176400, 1764}, {192000, 1921}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz");
    // A block of 2048 frames is longer than the longest fade, 1921, so the fades that begin with a
    // block also end in it and one search of that block finds the end.
    PluginRig rig(c.rate, 2, 2048);
    // Index of the first frame of output `ch` at which `at(i)` holds.
    const auto firstFrame = [&](auto at) {
      for (int i = 0; i < rig.block; ++i)
        if (at(i)) return i;
      // With the 1 added by the callers this becomes 0, which matches no expected length, so a
      // fade that never ends fails the check.
      return -1;
    };
    rig.Set(kMode, 1);
    rig.Process();
    // An index plus one is a count of frames. The input is at least 0.3 everywhere, so the product
    // is zero only once the gain is.
    EXPECT_EQ(firstFrame([&](int i) { return rig.out[0][i] == 0.0; }) + 1, c.frames) << "input out";
    rig.Process();  // engine reset
    // 80 ms in frames, for example 3840 at 48 kHz and 3528 at 44.1 kHz, written in one go ahead of
    // the steady arrivals.
    const uint64_t target = static_cast<uint64_t>(std::llround(0.08 * c.rate));
    rig.WriteReceived(target);
    // The playout watches a window of arrivals, then plays from the chunk
    // that completes it on: the fade-in is followed across two blocks.
    for (int b = 0; b < 200 && !rig.plugin.Playout().receiving.load(); ++b) rig.Receive(1);
    // Copied before the next block overwrites the rig's output, then joined with that block, as
    // the fade-in may start late in the first one.
    std::vector<double> played(rig.out[0].begin(), rig.out[0].end());
    rig.Receive(1);
    played.insert(played.end(), rig.out[0].begin(), rig.out[0].end());
    int start = 0;
    while (start < static_cast<int>(played.size()) && played[static_cast<size_t>(start)] == 0.0) ++start;
    // The read position is the end of everything played, so the frames from start onwards are
    // counted back from it. With 4096 frames and start at 100, the first audible frame is 3996
    // before the read position.
    const uint64_t first = rig.plugin.ReceiveRing().ReadPos() - (played.size() - static_cast<size_t>(start));
    // Moves on to the first frame equal to the unscaled pattern, which is where the gain has
    // reached 1; that frame belongs to the fade's length.
    int full = start;
    while (full < static_cast<int>(played.size()) &&
           played[static_cast<size_t>(full)] != static_cast<double>(Pattern(first + static_cast<uint64_t>(full - start), 0)))
      ++full;
    EXPECT_EQ(full - start + 1, c.frames) << "stream in";
    rig.Set(kMode, 0);
    rig.Receive(1);
    EXPECT_EQ(firstFrame([&](int i) { return rig.out[0][i] == 0.0; }) + 1, c.frames) << "stream out";
    rig.Receive(1);
    // A gain below 1 changes each of these non-zero samples, so the first equal one marks the end
    // of the ramp.
    EXPECT_EQ(firstFrame([&](int i) { return rig.out[0][i] == rig.in[0][i]; }) + 1, c.frames) << "input in";
  }
}

TEST(ProcessBlockReceive, ReceiveLevelScalesThePlayedAudioAndPublishesPeaks) {
  PluginRig rig;
  rig.Set(kReceiveLevel, -6.0);
  StartReceiving(rig);
  (void)rig.plugin.TakeReceivePeaks();
  // The peaks gathered while starting were taken just before, so the next reading covers this
  // block alone.
  rig.Receive(1);
  const uint64_t first = rig.BlockStart();
  const float gain = DbToGain(-6.0);
  double peak = 0.0;
  for (int i = 0; i < rig.block; ++i) {
    ASSERT_EQ(rig.out[1][i], static_cast<double>(Pattern(first + i, 1)) * gain) << i;
    // The peak is followed on the output, after the level was applied, because the published value
    // is expected to include it.
    peak = std::max(peak, std::fabs(rig.out[1][i]));
  }
  const auto peaks = rig.plugin.TakeReceivePeaks();
  EXPECT_EQ(peaks[1], static_cast<float>(peak));
  EXPECT_EQ(peaks[2], 0.0f);
  // Taking the peaks clears them: a second call with no block in between reads 0.
  EXPECT_EQ(rig.plugin.TakeReceivePeaks()[1], 0.0f);
}

TEST(ProcessBlockReceive, ChannelsAndPlayChannelsChooseWhatReachesTheOutputs) {
  const struct {
    const char* name;
    double channels;  // "Channels" item index
    double play;
    int sourceChannels;
    int left, right;  // source channel in outputs 0 and 1; -1 silence, -2 fold of 1 and 2
  } cases[] = {
      {"all of a stereo source", 0, 0, 2, 0, 1},
      {"channel 1 and 2 folded", 1, 0, 2, -2, -1},
      {"channel 2 alone", 1, 2, 2, 1, -1},
      {"channels 3-4 of a stereo source", 2, 4, 2, -1, -1},
      {"channels 3-4 of a 4-channel source", 2, 4, 4, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginRig rig;
    // The source's channel count decides what may play. The test writer fills every ring channel,
    // so channels 3-4 of a stereo source are silent because of this count and not because the ring
    // is empty there.
    rig.plugin.Receivers().ndiSourceChannels = c.sourceChannels;
    rig.Set(kChannels, c.channels);
    rig.Set(kPlayChannels, c.play);
    StartReceiving(rig);
    const uint64_t first = rig.BlockStart();
    const int sources[] = {c.left, c.right};
    for (int out = 0; out < 2; ++out) {
      for (int i = 0; i < rig.block; i += 31) {
        double expected = 0.0;
        // The fold is the mean of the two channels, summed and halved in float to match the output
        // exactly.
        if (sources[out] == -2) expected = (Pattern(first + i, 0) + Pattern(first + i, 1)) * 0.5f;
        if (sources[out] >= 0) expected = Pattern(first + i, sources[out]);
        ASSERT_EQ(rig.out[out][i], expected) << "output " << out << " frame " << i;
      }
    }
    EXPECT_EQ(rig.plugin.Playout().dropouts.load(), 0);
  }
}

TEST(ProcessBlockReceive, PlayChannelsChangedWhilePlayingRemapsWithoutADropout) {
  PluginRig rig;
  rig.plugin.Receivers().srtTrackChannels = 4;
  rig.Set(kReceiveFrom, 1);
  rig.Set(kChannels, 2);
  StartReceiving(rig);
  // Changed while playing, unlike the table above, where the choice is made before the stream
  // starts. Item 3 puts source channel index 2 in output 0.
  rig.Set(kPlayChannels, 3);
  rig.Receive(4);
  const uint64_t first = rig.BlockStart();
  EXPECT_EQ(rig.out[0][0], static_cast<double>(Pattern(first, 2)));
  EXPECT_EQ(rig.plugin.Playout().dropouts.load(), 0);
}

TEST(ProcessBlockReceive, NewStreamGenerationFadesOutEmptiesTheRingAndRebuffers) {
  PluginRig rig;
  StartReceiving(rig);
  rig.plugin.Receivers().srtStreamGeneration = 1;
  rig.Receive(2);
  EXPECT_FALSE(rig.plugin.Playout().receiving.load());
  // 50 blocks are 25600 frames, just over the 24000 of the 0.5 s window.
  rig.Receive(50);  // a window of the new stream's arrivals, watched
  EXPECT_TRUE(rig.plugin.Playout().receiving.load());
  // The planned stop for a new stream must not be counted as a dropout.
  EXPECT_EQ(rig.plugin.Playout().dropouts.load(), 0);
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 1) << "a new stream is no engine reset";
}

TEST(ProcessBlockReceive, HostRateBelowOneThousandDoesNotResetEveryBlock) {
  PluginRig rig(500.0);
  rig.Set(kMode, 1);
  for (int b = 0; b < 10; ++b) rig.Receive(1);
  // The engine runs at 1000 Hz while the host says 500. Were the raw rate compared with the
  // engine's, each of the ten blocks would look like a rate change and reset it.
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 1);
  EXPECT_EQ(rig.plugin.Playout().hostRate.load(), 1000.0);
}

TEST(ProcessBlockReceive, HostRateChangeResetsTheEngine) {
  PluginRig rig;
  StartReceiving(rig);
  rig.plugin.SetSampleRate(96000.0);
  rig.Receive(1);
  // The first reset came from entering Receive; the new rate adds the second without a change of
  // mode.
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 2);
  EXPECT_EQ(rig.plugin.Playout().hostRate.load(), 96000.0);
}

TEST(ProcessBlockReceive, LongBufferAtAHighRatePlaysAtTheLongestTargetTheRingHolds) {
  PluginRig rig(384000.0);
  rig.Set(kReceiveBuffer, 1000.0);
  rig.Set(kMode, 1);
  rig.Process();
  rig.Receive(400);  // 0.53 s of audio
  EXPECT_TRUE(rig.plugin.Playout().receiving.load());
  // This comes to 165120 frames, or 0.43 s at this rate, well short of the length asked for.
  const double limit = (262144.0 - 96000.0 - 1024.0) / 384000.0;
  EXPECT_DOUBLE_EQ(rig.plugin.Playout().target, limit);
  for (int b = 0; b < 8; ++b) {  // smaller blocks than announced leave the limit where it is
    rig.WriteReceived(64);
    rig.plugin.ProcessBlock(rig.inPtrs.data(), rig.outPtrs.data(), 64);
  }
  EXPECT_DOUBLE_EQ(rig.plugin.Playout().target, limit);
  EXPECT_EQ(rig.plugin.Playout().mode, kSteady);
  // Full blocks again, which BlockStart below relies on: it subtracts the rig's block length and
  // would be wrong straight after a block of 64 frames.
  rig.Receive(400);
  EXPECT_TRUE(rig.plugin.Playout().receiving.load());
  EXPECT_EQ(rig.plugin.Playout().dropouts.load(), 0);
  const uint64_t first = rig.BlockStart();
  EXPECT_EQ(rig.out[0][100], static_cast<double>(Pattern(first + 100, 0)));
}

TEST(ProcessBlockGuard, ABadSampleSilencesTheWholeBlockOnEveryOutput) {
  const struct {
    const char* name;
    double value;
    bool silenced;
  } cases[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
      {"+inf", std::numeric_limits<double>::infinity(), true},
      {"-inf", -std::numeric_limits<double>::infinity(), true},
      {"above the largest float", 3.4028235677973366e38, true},
      {"exactly the largest float", 3.4028234663852886e38, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PluginRig rig;
    // The bad sample comes last, so the frames before it can be silent only if the block is
    // checked before it is handed over.
    rig.in[1][rig.block - 1] = c.value;  // the last frame of output 1
    rig.Process();
    EXPECT_EQ(rig.Silent(0), c.silenced);
    EXPECT_EQ(rig.out[1][0] == 0.0, c.silenced);
  }
}

TEST(ProcessBlockGuard, OffLetsTheBadSampleThrough) {
  ::setenv("QUORVELLAN_OUTPUT_GUARD", "off", 1);
  // The rig is built between setting and clearing the variable, and the block runs after it is
  // gone, so the setting has to be picked up during construction.
  auto rig = std::make_unique<PluginRig>();
  ::unsetenv("QUORVELLAN_OUTPUT_GUARD");
  EXPECT_FALSE(rig->plugin.OutputGuardEnabled());
  rig->in[1][rig->block - 1] = std::numeric_limits<double>::quiet_NaN();
  rig->Process();
  EXPECT_EQ(rig->out[0], rig->in[0]);
  // NaN is not equal to itself, so this output cannot be compared with its input as the other one
  // is.
  EXPECT_TRUE(std::isnan(rig->out[1][rig->block - 1]));
}

TEST(ProcessBlockGuard, ABadReceivedSampleRestartsTheReceiveEngine) {
  PluginRig rig;
  StartReceiving(rig);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float frame[AudioRing::kChannels] = {nan, nan, nan, nan, nan, nan, nan, nan};
  // Replace the last buffered frame by a NaN; it plays within the next blocks.
  for (int b = 0; b < 10 && rig.plugin.Playout().resetCount.load() == 1; ++b) {
    rig.plugin.ReceiveRing().WriteFrames(frame, AudioRing::kChannels, 1);
    // The rig's count has to follow the extra frame, or later patterns would no longer match their
    // ring positions.
    rig.written += 1;
    rig.Receive(1);
  }
  // Starting gave the first reset. Ten blocks are 5120 frames, more than the 3840 of the 80 ms
  // target, so the first NaN has time to reach the output and cause the second.
  EXPECT_EQ(rig.plugin.Playout().resetCount.load(), 2);
}

#ifdef OSMIVANE_HAS_MXCSR
TEST(ProcessBlockGuard, TheHostsControlWordSurvivesTheBlock) {
  PluginRig rig;
  const unsigned before = _mm_getcsr();
  rig.Process();
  // The whole word is compared, so neither the flush bits nor any other bit of it may differ after
  // the block.
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

}  // namespace
}  // namespace osmivane
