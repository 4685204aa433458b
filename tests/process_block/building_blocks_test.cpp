// The audio thread's building blocks of the process block.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/copy_inputs_to_outputs.h"
#include "engine/db_to_gain.h"
#include "engine/denormal_guard.h"
#include "engine/fill_silence.h"
#include "engine/gain_ramp.h"
#include "engine/output_guard.h"

namespace osmivane {
namespace {

// Each test runs one building block on small buffers and compares the result exactly, without
// tolerances. Buffers owns one vector per channel plus the array of raw channel pointers that the
// functions under test take, so a test fills data, passes p() and reads data again. The pointers
// are taken once, in the constructor: resizing a channel afterwards, or copying the struct, would
// leave ptrs aimed at the wrong storage. RampFrames repeats the ramp's float arithmetic on its
// own, and the kRamps table holds both it and ApplyGainRamp to the same frame counts.
struct Buffers {
  Buffers(int channels, int frames, double value = 0.0)
      : data(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), value)) {
    for (auto& ch : data) ptrs.push_back(ch.data());
  }
  double* const* p() { return ptrs.data(); }
  std::vector<std::vector<double>> data;
  std::vector<double*> ptrs;
};

TEST(DbToGain, MinusSixtyIsSilenceAndTheRestIsTenToTheTwentieth) {
  EXPECT_EQ(DbToGain(-60.0), 0.0f);
  // The nearest float to -59.999999999 is -60 itself, and it has to be silent too. -59.9 below is
  // far enough away to get a real gain, about 0.00101.
  EXPECT_EQ(DbToGain(-59.999999999), 0.0f);
  EXPECT_EQ(DbToGain(0.0), 1.0f);
  EXPECT_EQ(DbToGain(-59.9), static_cast<float>(std::pow(10.0, -59.9 / 20.0)));
  EXPECT_EQ(DbToGain(12.0), static_cast<float>(std::pow(10.0, 0.6)));
  EXPECT_EQ(DbToGain(-6.0), static_cast<float>(std::pow(10.0, -0.3)));
}

TEST(FillSilence, ZeroesOnlyTheGivenFramesOfEveryOutput) {
  Buffers out(3, 8, 1.0);
  // The last two arguments are the first frame and the count: 2 and 3 clear frames 2, 3 and 4 and
  // leave the ones around them.
  FillSilence(out.p(), 3, 2, 3);
  for (const auto& ch : out.data) EXPECT_EQ(ch, (std::vector<double>{1, 1, 0, 0, 0, 1, 1, 1}));
  // A count of zero or less must write nothing, so frame 0 keeps its 1.0.
  FillSilence(out.p(), 3, 0, 0);
  FillSilence(out.p(), 3, 0, -4);
  EXPECT_EQ(out.data[0][0], 1.0);
}

TEST(CopyInputsToOutputs, PassesThroughCopiesOutputZeroAndSilencesWithoutInputs) {
  Buffers in(2, 4);
  in.data[0] = {0.1, 0.2, 0.3, 0.4};
  in.data[1] = {-0.1, -0.2, -0.3, -0.4};
  {
    // The outputs start at 9.0, a value no input holds, so a frame that was not written shows up
    // in the comparison.
    Buffers out(2, 4, 9.0);
    CopyInputsToOutputs(in.p(), 2, out.p(), 2, 4);
    EXPECT_EQ(out.data, in.data);
  }
  {
    SCOPED_TRACE("mono in, stereo out: output 1 is a copy of the input");
    Buffers out(2, 4, 9.0);
    CopyInputsToOutputs(in.p(), 1, out.p(), 2, 4);
    EXPECT_EQ(out.data[0], in.data[0]);
    EXPECT_EQ(out.data[1], in.data[0]);
  }
  {
    SCOPED_TRACE("no inputs: silence");
    Buffers out(2, 4, 9.0);
    CopyInputsToOutputs(in.p(), 0, out.p(), 2, 4);
    // A null input array counts as no inputs, even when the channel count says 2.
    CopyInputsToOutputs(nullptr, 2, out.p(), 2, 4);
    for (const auto& ch : out.data) EXPECT_EQ(ch, std::vector<double>(4, 0.0));
  }
  {
    SCOPED_TRACE("in place: the same buffers stay as they are");
    Buffers io(2, 4, 0.5);
    CopyInputsToOutputs(io.p(), 2, io.p(), 2, 4);
    for (const auto& ch : io.data) EXPECT_EQ(ch, std::vector<double>(4, 0.5));
  }
  {
    SCOPED_TRACE("nothing to do");
    Buffers out(2, 4, 9.0);
    CopyInputsToOutputs(in.p(), 2, out.p(), 2, 0);
    CopyInputsToOutputs(in.p(), 2, out.p(), 0, 4);
    CopyInputsToOutputs(in.p(), 2, nullptr, 2, 4);
    EXPECT_EQ(out.data[0][0], 9.0);
  }
}

// Frames a 10 ms ramp takes at each rate, stepping a float by 1 / (rate x 0.01)
// as float: one more than rate x 0.01 where the step rounds down.
int RampFrames(double rate, bool mute) {
  const float step = static_cast<float>(1.0 / (rate * 0.01));
  float gain = mute ? 1.0f : 0.0f;
  int frames = 0;
  while (gain != (mute ? 0.0f : 1.0f)) {
    // The clamp lands the gain on exactly 0 or 1. Without it the last step could pass the end
    // value and the loop's equality test would never be met.
    gain = mute ? std::max(gain - step, 0.0f) : std::min(gain + step, 1.0f);
    ++frames;
  }
  return frames;
}

struct RampCase {
  double rate;
  int frames;  // both ways
};
// Rates of zero and below are expected to ramp as 48000 Hz does, in 480 frames.
constexpr RampCase kRamps[] = {{44100, 441}, {48000, 480},   {88200, 882}, {96000, 961},
                               {176400, 1764}, {192000, 1921}, {0, 480},     {-5, 480}};

TEST(ApplyGainRamp, TenMillisecondRampsTakeTheFramesTheFloatStepGives) {
  for (const auto& c : kRamps) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz");
    // Only RampFrames gets the substituted rate; ApplyGainRamp below is handed the raw one and has
    // to fall back by itself.
    const double rate = c.rate > 0 ? c.rate : 48000.0;
    EXPECT_EQ(RampFrames(rate, true), c.frames);
    EXPECT_EQ(RampFrames(rate, false), c.frames);
    for (bool mute : {true, false}) {
      Buffers out(2, 2048, 1.0);
      float gain = mute ? 1.0f : 0.0f;
      ApplyGainRamp(gain, out.p(), 2, 2048, mute, c.rate);
      EXPECT_EQ(gain, mute ? 0.0f : 1.0f);
      // The first frame at the ramp's end value.
      const double end = mute ? 0.0 : 1.0;
      // The block holds 1.0 throughout, so each output sample is the gain itself. For 441 frames,
      // index 439 is still on the way and index 440 is the first at the end value.
      EXPECT_NE(out.data[1][static_cast<size_t>(c.frames - 2)], end);
      EXPECT_EQ(out.data[1][static_cast<size_t>(c.frames - 1)], end);
    }
  }
}

TEST(ApplyGainRamp, AtItsTargetMuteZeroesAndUnmuteLeavesTheBlock) {
  Buffers out(2, 16, 0.5);
  float gain = 1.0f;
  ApplyGainRamp(gain, out.p(), 2, 16, false, 48000);
  EXPECT_EQ(out.data[0], std::vector<double>(16, 0.5));
  gain = 0.0f;
  ApplyGainRamp(gain, out.p(), 2, 16, true, 48000);
  EXPECT_EQ(out.data[1], std::vector<double>(16, 0.0));
}

TEST(ApplyGainRamp, GainMovesFirstThenScalesTheFrame) {
  Buffers out(1, 3, 1.0);
  float gain = 1.0f;
  ApplyGainRamp(gain, out.p(), 1, 3, true, 48000);
  const float step = 1.0f / 480.0f;
  EXPECT_EQ(out.data[0][0], static_cast<double>(1.0f - step));
  // The steps are subtracted one by one because the ramp accumulates in float; 1 - 3 x step may
  // round differently.
  EXPECT_EQ(out.data[0][2], static_cast<double>(1.0f - step - step - step));
}

TEST(OutputGuard, SilencesABlockWithANonFiniteOrOutOfRangeSample) {
  // The double just above this limit would round back to FLT_MAX as a float, so the comparison has
  // to be made in double for that case to be caught.
  const double kLargest = static_cast<double>(FLT_MAX);
  const struct {
    const char* name;
    double value;
    bool replaced;
  } cases[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
      {"+inf", std::numeric_limits<double>::infinity(), true},
      {"-inf", -std::numeric_limits<double>::infinity(), true},
      {"a double above the largest float", std::nextafter(kLargest, 1e300), true},
      {"-3.5e38", -3.5e38, true},
      {"exactly the largest float", kLargest, false},
      {"minus the largest float", -kLargest, false},
      {"a denormal", 1e-310, false},
  };
  EXPECT_EQ(OutputGuard::kLargestFloat, kLargest);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffers out(2, 64, 0.25);
    out.data[1][63] = c.value;  // the last frame of the last output
    EXPECT_EQ(OutputGuard{true}.Apply(out.p(), 2, 64), c.replaced);
    // Both outputs are checked although only output 1 holds the bad sample: the block is silenced
    // as a whole, frames before the bad one included.
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_EQ(out.data[static_cast<size_t>(ch)][0], c.replaced ? 0.0 : 0.25);
      EXPECT_EQ(out.data[static_cast<size_t>(ch)][62], c.replaced ? 0.0 : 0.25);
    }
    Buffers off(2, 64, 0.25);
    off.data[1][63] = c.value;
    EXPECT_FALSE(OutputGuard{false}.Apply(off.p(), 2, 64));
    EXPECT_EQ(off.data[0][0], 0.25);
  }
}

// The guard reads a block a vector at a time with a scalar tail: a bad
// sample is found wherever it lies, in any output, for any block length.
TEST(OutputGuard, FindsABadSampleAtEveryPositionOfEveryOutput) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (int n : {1, 3, 7, 15, 16, 17, 31, 64, 67}) {
    for (int ch = 0; ch < 3; ++ch) {
      for (int at = 0; at < n; ++at) {
        Buffers out(3, n, -0.5);
        // Odd frames get a NaN and even ones a finite value beyond the float range, so both kinds
        // are tried at many positions.
        out.data[static_cast<size_t>(ch)][static_cast<size_t>(at)] = at % 2 ? kNaN : -1e39;
        ASSERT_TRUE(OutputGuard::HoldsBadSample(out.p(), 3, n)) << n << " frames, output " << ch << ", frame " << at;
      }
    }
    // Every sample sits exactly on the limit, which must still count as good.
    Buffers good(3, n, -static_cast<double>(FLT_MAX));
    EXPECT_FALSE(OutputGuard::HoldsBadSample(good.p(), 3, n)) << n;
  }
}

// The guard's setting (QUORVELLAN_OUTPUT_GUARD) has its table in
// tests/plugin/output_guard_test.cpp.

#ifdef OSMIVANE_HAS_MXCSR
TEST(DenormalGuard, FlushesDenormalsInsideAndRestoresTheControlWordOnEveryExit) {
  const unsigned before = _mm_getcsr();
  // If both flush bits were already set here, the check inside the scope could pass without the
  // guard doing anything.
  ASSERT_NE(before & DenormalGuard::kFlushBits, DenormalGuard::kFlushBits);
  {
    DenormalGuard guard;
    EXPECT_EQ(_mm_getcsr() & DenormalGuard::kFlushBits, DenormalGuard::kFlushBits);
    // Volatile keeps the product from being computed at compile time, where the control word has
    // no effect. 1e-38 x 1e-3 is 1e-41, below the smallest normal float of about 1.18e-38.
    volatile float tiny = 1e-38f;
    volatile float half = tiny * 1e-3f;  // a denormal result flushes to zero
    EXPECT_EQ(half, 0.0f);
  }
  EXPECT_EQ(_mm_getcsr(), before);
  try {
    DenormalGuard guard;
    // Leaves the scope by unwinding, so the restore has to come from the guard's destructor.
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(_mm_getcsr(), before);
}
#endif

}  // namespace
}  // namespace osmivane
