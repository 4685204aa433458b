#include "engine/playout_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/playout/playout_rig.h"

namespace osmivane {
namespace {

using osmivane::test::Pattern;
using osmivane::test::PlayoutRig;

// Frames of the 80 ms target at 48 kHz, and of the 250 ms headroom.
constexpr uint64_t kTarget = 3840;
constexpr uint64_t kHeadroom = 12000;

// Blocks in a window of arrivals: the playout watches one before it plays.
constexpr int kWindowBlocks = 47;  // 0.5 s of 512-frame blocks, rounded up

// Prefills the target, lets the playout seat itself and plays until the
// fade-in is long over.
void StartPlaying(PlayoutRig& rig) {
  rig.Write(kTarget);
  for (int b = 0; b < 4 * kWindowBlocks && !rig.Receiving(); ++b) rig.Steady(1);
  rig.Steady(8);
  ASSERT_TRUE(rig.Receiving());
  ASSERT_EQ(rig.state.fade, 1.0f);
}

// The playout watches a window of arrivals before it plays, then settles the
// read position so that the lowest fill after a block is the target, and
// plays the written frames in order, fading in over 10 ms.
TEST(PlayoutStart, WatchesOneWindowOfArrivalsThenPlaysTheWrittenAudioFadingIn) {
  PlayoutRig rig;
  int silentBlocks = 0;
  while (!rig.Receiving() && silentBlocks < 200) {
    rig.Steady(1);
    if (!rig.Receiving()) {
      EXPECT_TRUE(rig.BlockIsSilent());
      ++silentBlocks;
    }
  }
  EXPECT_GE(silentBlocks, kWindowBlocks - 1);
  EXPECT_LE(silentBlocks, kWindowBlocks + 1);
  // The writer writes each block just before it is played: the lowest fill,
  // after a block, is the target.
  EXPECT_EQ(rig.ring.Fill(), kTarget);
  // The first played block fades in from 0 over 480 frames.
  EXPECT_EQ(rig.out[0][0], 0.0);
  EXPECT_GT(rig.out[0][511], 0.0);
  rig.Steady(2);
  const uint64_t first = rig.ring.ReadPos() - static_cast<uint64_t>(rig.block);
  for (int i = 0; i < rig.block; ++i) ASSERT_EQ(rig.out[1][i], static_cast<double>(Pattern(first + i, 1)));
  EXPECT_EQ(rig.Dropouts(), 0);
}

// Whatever waited in the ring before the start (a sender catching up, a
// stream that arrived before the playout ran) is older than the buffer
// allows: seating drops it.
TEST(PlayoutStart, ABacklogBufferedBeforeTheStartIsDroppedWhenThePlayoutSeats) {
  PlayoutRig rig;
  rig.Write(kTarget + 512 + kHeadroom + 100);
  for (int b = 0; b < 200 && !rig.Receiving(); ++b) rig.Steady(1);
  ASSERT_TRUE(rig.Receiving());
  EXPECT_EQ(rig.ring.Fill(), kTarget);
  EXPECT_EQ(rig.Dropouts(), 0);
}

// A sender back from a pause: a few packets, then what it held back at once.
// Watching starts afresh at such a step, so the backlog is dropped when the
// playout seats rather than kept (and skipped, with a dropout, later).
TEST(PlayoutStart, ABacklogArrivingWhileThePlayoutWatchesIsDroppedToo) {
  for (double backlogSeconds : {0.4, 1.0, 3.0}) {
    SCOPED_TRACE(::testing::Message() << backlogSeconds << " s held back");
    PlayoutRig rig;
    rig.Steady(5);
    rig.Write(static_cast<uint64_t>(backlogSeconds * 48000));
    int blocks = 5;
    for (; blocks < 300 && !rig.Receiving(); ++blocks) rig.Steady(1);
    ASSERT_TRUE(rig.Receiving());
    EXPECT_LE(blocks * 512, 72000) << "plays within 1.5 s of the return";
    EXPECT_NEAR(static_cast<double>(rig.ring.Fill()), static_cast<double>(kTarget), 256.0);
    for (int b = 0; b < 300; ++b) {
      rig.Steady(1);
      ASSERT_TRUE(rig.Receiving()) << "block " << b;
    }
    EXPECT_EQ(rig.Dropouts(), 0);
  }
}

// The same when the backlog is what starts the watching, spread over the
// first few blocks (a sender whose catch-up outruns the host's blocks): the
// fill rising into it is its arrival, not a trough of the sender's pattern.
TEST(PlayoutStart, ABacklogArrivingInPiecesAsWatchingBeginsIsDroppedToo) {
  for (int pieces : {1, 2, 4, 8}) {
    SCOPED_TRACE(::testing::Message() << "0.7 s held back, in " << pieces << " blocks");
    PlayoutRig rig;
    const uint64_t backlog = 33600;
    for (int p = 0; p < pieces; ++p) {
      rig.Write(backlog / static_cast<uint64_t>(pieces) + 512);
      rig.Block();
    }
    int blocks = pieces;
    for (; blocks < 300 && !rig.Receiving(); ++blocks) rig.Steady(1);
    ASSERT_TRUE(rig.Receiving());
    EXPECT_NEAR(static_cast<double>(rig.ring.Fill()), static_cast<double>(kTarget), 256.0);
    for (int b = 0; b < 300; ++b) {
      rig.Steady(1);
      ASSERT_TRUE(rig.Receiving()) << "block " << b;
    }
    EXPECT_EQ(rig.Dropouts(), 0);
  }
}

// A relay's burst lands over a millisecond or so, and now and then a host
// block falls in between: the first piece lifts the fill off its lowest
// point before the rest is in. Seated on that piece, the playout took the
// rest for a stale backlog, dropped it and ran dry before the next burst.
TEST(PlayoutStart, ABurstLandingAcrossTwoBlocksIsSeatedWhole) {
  for (double firstShare : {0.1, 0.5, 0.9}) {
    SCOPED_TRACE(::testing::Message() << "first piece " << firstShare << " of the burst");
    PlayoutRig rig(48000.0, 0.08, 256);
    const uint64_t burst = 32640;  // 680 ms, sent every 680 ms (127.5 host blocks)
    const uint64_t first = static_cast<uint64_t>(firstShare * static_cast<double>(burst));
    uint64_t rest = 0;  // of the latest burst, landing after the block that follows its first piece
    int splitBlocks = 0;
    for (uint64_t b = 0; b < 20 * 128; ++b) {
      if (rest > 0) {
        rig.Write(rest);
        rest = 0;
        ++splitBlocks;
      }
      if (b * 256 / burst != (b + 1) * 256 / burst || b == 0) {
        rig.Write(first);
        rest = burst - first;
      }
      rig.Block();
    }
    ASSERT_GT(splitBlocks, 10);
    EXPECT_TRUE(rig.Receiving());
    EXPECT_EQ(rig.Dropouts(), 0);
  }
}

TEST(PlayoutStart, UnusedOutputsAreSilent) {
  PlayoutRig rig(48000.0, 0.08, 512, 4);
  StartPlaying(rig);
  for (int i = 0; i < rig.block; ++i) {
    EXPECT_NE(rig.out[0][i], 0.0);
    EXPECT_EQ(rig.out[2][i], 0.0);
    EXPECT_EQ(rig.out[3][i], 0.0);
  }
}

struct Disturbance {
  std::string name;
  std::function<void(PlayoutRig&)> apply;
  int dropouts;
};

// Each disturbance hits a rig that plays steadily; the rig then runs on with
// the writer keeping pace. Counted dropouts are audible interruptions only:
// actions the user asked for fade out and in without counting.
TEST(PlayoutDisturbance, CountsOneDropoutPerInterruptionAndNoneForRequestedChanges) {
  const Disturbance cases[] = {
      {"lapped read", [](PlayoutRig& rig) { rig.Write(rig.ring.Capacity() + 1); }, 1},
      {"torn read",
       [](PlayoutRig& rig) {
         // The writer announces a block that overwrites the frames being read.
         rig.ring.BeginWrite(rig.ring.Capacity());
         rig.state.Play(rig.ring, rig.ptrs.data(), rig.nOut, 0, 256, 256);
         for (int c = 0; c < rig.nOut; ++c)
           for (int i = 0; i < 256; ++i) ASSERT_EQ(rig.out[c][i], 0.0) << "a torn chunk is silent";
       },
       1},
      {"ran dry",
       [](PlayoutRig& rig) {
         for (int b = 0; b < 20; ++b) rig.Block();
         EXPECT_FALSE(rig.Receiving());
       },
       1},
      {"a sender's catch-up burst", [](PlayoutRig& rig) { rig.Write(kTarget + 512 + kHeadroom + 1000); }, 0},
      {"buffer raised 80 to 200 ms", [](PlayoutRig& rig) { rig.state.ChangeTarget(0.2); }, 0},
      {"buffer lowered 80 to 40 ms", [](PlayoutRig& rig) { rig.state.ChangeTarget(0.04); }, 0},
      {"buffer lowered 80 to 70 ms", [](PlayoutRig& rig) { rig.state.ChangeTarget(0.07); }, 0},
      {"remap", [](PlayoutRig& rig) { rig.state.requestedMap = ChannelMap{1, 1, false, false}; }, 0},
      {"new source", [](PlayoutRig& rig) { rig.state.ChangeSource(rig.ring); }, 0},
  };
  for (const auto& disturbance : cases) {
    SCOPED_TRACE(disturbance.name);
    PlayoutRig rig;
    StartPlaying(rig);
    disturbance.apply(rig);
    rig.Steady(60);
    EXPECT_EQ(rig.Dropouts(), disturbance.dropouts);
    EXPECT_TRUE(rig.Receiving());
    EXPECT_EQ(rig.state.mode, kSteady);
    EXPECT_EQ(rig.state.fade, 1.0f);
    EXPECT_EQ(rig.state.appliedMap, rig.state.requestedMap);
  }
}

// A sender back from a pause sends what it held back at once: the backlog
// beyond the headroom is older than the buffer allows. The playout drops it
// and plays on: never silent, no dropout, and back at the target.
TEST(PlayoutDisturbance, ASendersCatchUpBurstIsDroppedWithoutADropout) {
  for (double burstSeconds : {0.3, 2.0, 4.0}) {
    SCOPED_TRACE(::testing::Message() << burstSeconds << " s at once");
    PlayoutRig rig;
    StartPlaying(rig);
    rig.Write(static_cast<uint64_t>(burstSeconds * 48000));
    for (int b = 0; b < 100; ++b) {
      rig.Steady(1);
      ASSERT_TRUE(rig.Receiving()) << "block " << b;
      ASSERT_FALSE(rig.BlockIsSilent()) << "block " << b;
    }
    EXPECT_EQ(rig.Dropouts(), 0);
    // Kept: the target and the saw-tooth of this writer (one chunk).
    EXPECT_NEAR(static_cast<double>(rig.ring.Fill()), static_cast<double>(kTarget), 256.0);
  }
}

TEST(PlayoutDisturbance, RaisedBufferFadesOutThenIsSilentUntilTheNewTargetIsHeld) {
  PlayoutRig rig;
  StartPlaying(rig);
  rig.state.ChangeTarget(0.2);
  rig.Steady(2);  // fades out over 480 frames; the next chunk stops playing
  EXPECT_FALSE(rig.state.playing);
  int silentBlocks = 0;
  while (!rig.Receiving() && silentBlocks < 100) {
    rig.Steady(1);
    if (!rig.Receiving()) {
      EXPECT_TRUE(rig.BlockIsSilent());
      ++silentBlocks;
    }
  }
  // 9600 + 512 frames must be held; each silent block adds 512.
  EXPECT_GE(rig.ring.WritePos() - rig.ring.ReadPos() + 512, 9600u + 512u);
  EXPECT_GT(silentBlocks, 5);
}

TEST(PlayoutDisturbance, SmallBufferChangeActsThroughTheTargetAlone) {
  PlayoutRig rig;
  StartPlaying(rig);
  rig.state.ChangeTarget(0.07);
  EXPECT_EQ(rig.state.mode, kSteady);
  const uint64_t next = rig.ring.ReadPos();
  rig.Steady(1);
  for (int i = 0; i < rig.block; ++i) ASSERT_EQ(rig.out[0][i], static_cast<double>(Pattern(next + i, 0)));
}

TEST(PlayoutDisturbance, NewSourceWhileBufferingEmptiesTheRingAtOnce) {
  PlayoutRig rig;
  rig.Write(1000);
  rig.Block();
  rig.state.ChangeSource(rig.ring);
  EXPECT_EQ(rig.ring.ReadPos(), rig.ring.WritePos());
  EXPECT_EQ(rig.state.mode, kSteady);
}

TEST(PlayoutDisturbance, NewSourceWhilePlayingEmptiesTheRingAfterTheFade) {
  PlayoutRig rig;
  StartPlaying(rig);
  rig.state.ChangeSource(rig.ring);
  EXPECT_NE(rig.ring.ReadPos(), rig.ring.WritePos());
  rig.Block();
  rig.Block();
  EXPECT_EQ(rig.ring.ReadPos(), rig.ring.WritePos());
  EXPECT_FALSE(rig.Receiving());
}

TEST(PlayoutChannels, MapsFoldsAndSilencesChannels) {
  const struct {
    ChannelMap map;
    int output;
    int source;  // source channel heard in that output; -1 = silence
    bool fold;   // the average of source and source + 1
  } cases[] = {
      {{0, 2, false, false}, 0, 0, false}, {{0, 2, false, false}, 1, 1, false},
      {{0, 1, true, false}, 0, 0, true},   {{0, 1, true, false}, 1, -1, false},
      {{2, 2, false, false}, 0, 2, false}, {{2, 2, false, false}, 1, 3, false},
      {{2, 2, false, true}, 0, -1, false}, {{2, 2, false, true}, 1, -1, false},
      {{7, 1, false, false}, 0, 7, false},
      {{7, 1, true, false}, 0, -1, false},  // a fold past channel 8 plays nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.map.first << "/" << c.map.count << " output " << c.output);
    PlayoutRig rig;
    rig.state.requestedMap = c.map;
    StartPlaying(rig);
    const uint64_t frame = rig.ring.ReadPos() - static_cast<uint64_t>(rig.block);  // first frame of the block
    float expected = 0.0f;
    if (c.source >= 0) {
      expected = c.fold ? (Pattern(frame, c.source) + Pattern(frame, c.source + 1)) * 0.5f : Pattern(frame, c.source);
    }
    EXPECT_EQ(rig.out[c.output][0], static_cast<double>(expected));
  }
}

// Feeds whole windows of one fill each into the drift measurement.
void Windows(PlayoutState& state, std::initializer_list<double> fills) {
  for (double fill : fills) state.UpdateDrift(fill, PlayoutState::kWindowSeconds);
}
void Windows(PlayoutState& state, int count, double fill) {
  for (int w = 0; w < count; ++w) state.UpdateDrift(fill, PlayoutState::kWindowSeconds);
}

// Until the horizon is full the sender's pattern is still coming to light:
// a fill above the target is not chased, a low seen in two windows is taken
// up by the reference instead of being chased with the pitch, one low window
// alone moves nothing, and the integral waits. Once the horizon is full the
// controller acts on the trough beyond its steady band, and the reference
// returns to the target on a trim of its own.
TEST(PlayoutDrift, UntilTheHorizonIsFullLowsAreTakenUpAndNothingIsChased) {
  PlayoutState state;
  state.target = 0.08;
  state.UpdateDrift(0.09, 0.25);
  EXPECT_EQ(state.trough.load(), -1.0);  // the window is not over yet
  state.UpdateDrift(0.09, 0.25);
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.09);
  EXPECT_EQ(state.trim.load(), 0.0);
  Windows(state, {0.09, 0.075});  // one low window: the reference still stands lower
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.08);
  EXPECT_EQ(state.allowance, 0.0);
  Windows(state, {0.074});  // the second: the pattern reaches 75 ms
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.075);
  EXPECT_NEAR(state.allowance, 0.005, 1e-12);
  EXPECT_EQ(state.trim.load(), 0.0);
  Windows(state, PlayoutState::kHorizonWindows - 5, 0.09);
  EXPECT_EQ(state.driftIntegral, 0.0);
  EXPECT_EQ(state.trim.load(), 0.0);
  Windows(state, {0.09});  // the horizon is full
  const double step = PlayoutState::kAllowanceReturn * PlayoutState::kWindowSeconds;
  EXPECT_NEAR(state.allowance, 0.005 - step, 1e-12);
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.075);
  EXPECT_NEAR(state.trim.load(), -PlayoutState::kAllowanceReturn, 1e-12);  // within the band: the return alone
  EXPECT_EQ(state.driftIntegral, 0.0);

  // A trough 5 ms above the reference: the controller acts on what lies
  // beyond the band (the least, as nothing was seated), the integral from
  // now on.
  PlayoutState above;
  above.target = 0.08;
  Windows(above, PlayoutState::kHorizonWindows, 0.085);
  const double err = 0.005 - PlayoutState::kBandLeast;
  EXPECT_NEAR(above.driftIntegral, err * 0.0003125, 1e-12);
  EXPECT_NEAR(above.trim.load(), err * 0.05 + err * 0.0003125, 1e-12);
  EXPECT_NEAR(above.ppm.load(), err * 0.0003125 * 1e6, 1e-9);
}

// A fall slower than the trim limit moves the fill in a window is a clock,
// not the sender's pattern: it is not taken up, and the controller corrects
// it from the first windows.
TEST(PlayoutDrift, ASlowFallIsAClockAndIsCorrectedFromTheStart) {
  PlayoutState state;
  state.target = 0.08;
  double fill = 0.08;
  for (int w = 0; w < 10; ++w) {
    fill -= 0.00015;  // 300 ppm
    Windows(state, {fill});
  }
  EXPECT_EQ(state.allowance, 0.0);
  EXPECT_LT(state.trim.load(), 0.0);
}

// The band the trough may move in unchased grows with the depth of the
// sender's saw-tooth: the larger its bursts, the more its lowest point moves
// by itself. Above the reference (latency, not a dropout) it is wider.
TEST(PlayoutDrift, TheSteadyBandGrowsWithTheSendersBursts) {
  struct Case {
    double depthSeconds;
    double offset;  // of the trough from the target, seconds
    bool chased;
  } cases[] = {
      {0.0, 0.001, true},     {0.0, 0.0004, false},  // 10 ms packets: a millisecond is a clock
      {0.0, -0.001, true},    {0.0, -0.0004, false},
      {0.1, 0.0025, false},   {0.1, 0.0035, true},    // above: 3 % of the depth
      {0.1, -0.0004, false},  {0.1, -0.0007, true},   // below: the least band
      {0.25, 0.005, false},   {0.25, 0.007, true},    // above: at most 6 ms
      {0.25, -0.0009, false}, {0.25, -0.0015, true},  // below: 0.4 % of the depth
      {2.0, -0.0019, false},  {2.0, -0.0025, true},   // below: at most 2 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depthSeconds << " s, trough " << c.offset * 1000.0
                                      << " ms off the target");
    PlayoutState state;
    state.target = 0.08;
    state.seatDepth = static_cast<uint64_t>(c.depthSeconds * state.rate);
    Windows(state, PlayoutState::kHorizonWindows, 0.08);  // settled on the target
    Windows(state, PlayoutState::kHorizonWindows, 0.08 + c.offset);
    const double trim = state.trim.load();
    if (c.chased) {
      EXPECT_TRUE(c.offset > 0.0 ? trim > 0.0 : trim < 0.0) << "trim " << trim;
    } else {
      EXPECT_EQ(trim, 0.0);
    }
  }
}

// The trough is the second lowest window over the horizon: windows with no
// arrival (a sender delivering half a second at a time) end above it, and
// one late arrival alone is not the sender's pattern.
TEST(PlayoutDrift, TheTroughIsTheSecondLowestWindowOverTheHorizon) {
  PlayoutState state;
  state.target = 0.08;
  for (int w = 0; w < PlayoutState::kHorizonWindows / 2; ++w) Windows(state, {0.12, 0.08});
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.08);
  Windows(state, {0.05});  // a hiccup
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.08);
  EXPECT_EQ(state.trim.load(), 0.0);
  Windows(state, {0.12, 0.075, 0.12});  // the pattern's late arrivals come again
  EXPECT_DOUBLE_EQ(state.trough.load(), 0.075);
  EXPECT_LT(state.trim.load(), 0.0);  // beyond the band: fill up
}

// The ring is read once a block, so the fill it shows moves in steps of a
// block. An arrival noted with its time is placed between the two blocks:
// the fill it met is the fill after the previous block less the share of
// this block's frames that the host's clock had run through by then.
TEST(PlayoutDrift, AnArrivalBetweenTwoBlocksCountsTheFillItLandedOn) {
  constexpr int kBlock = 256;
  constexpr int64_t kBlockNs = 5333333;  // 256 frames at 48 kHz
  for (double passed : {0.0, 0.25, 0.75, 1.0}) {
    SCOPED_TRACE(::testing::Message() << "arrival after " << passed << " of the time between the blocks");
    test::PlayoutRig rig(48000.0, 0.08, kBlock);
    int64_t now = 1000000000;
    auto block = [&] {
      rig.state.BeginBlock(rig.ring, now, kBlock);
      rig.Block();
      now += kBlockNs;
    };
    for (int b = 0; b < 400 && !rig.state.playing; ++b) {
      rig.Write(kBlock);
      block();
    }
    ASSERT_TRUE(rig.state.playing);
    for (int b = 0; b < 100; ++b) {
      rig.Write(kBlock);
      block();
    }
    // The sender pauses for a few blocks, then a burst lands.
    for (int b = 0; b < 4; ++b) block();
    const int64_t fillBefore = static_cast<int64_t>(rig.ring.Fill());
    rig.state.ResetDrift();  // a fresh window holds only what follows
    rig.ring.Arrivals().Note(rig.ring.WritePos(), now - kBlockNs + std::llround(passed * kBlockNs));
    rig.Write(2048);
    block();
    ASSERT_TRUE(rig.state.playing);
    EXPECT_EQ(rig.Dropouts(), 0);
    EXPECT_NEAR(rig.state.windowMinimum * 48000.0, fillBefore - passed * kBlock, 0.5);
  }
}

TEST(PlayoutDrift, FarAboveTargetForFourWindowsSkipsAheadWithoutTouchingTrim) {
  PlayoutState state;
  state.target = 0.08;  // far above: more than 0.08 + max(0.04, 0.02)
  Windows(state, 3, 0.125);
  const double trim = state.trim.load();
  EXPECT_EQ(state.mode, kSteady);
  Windows(state, {0.125});
  EXPECT_EQ(state.mode, kSkipAhead);
  EXPECT_TRUE(state.countDropoutOnApply);
  // It will drop what the smallest minimum stands above the target.
  EXPECT_EQ(state.skipFrames, static_cast<uint64_t>(std::llround(0.045 * 48000)));
  EXPECT_EQ(state.trim.load(), trim);
  EXPECT_EQ(state.windowMinima[0], -1.0);  // the windows restart
}

TEST(PlayoutDrift, IntegralDoesNotWindUpWhileTheTrimIsSaturated) {
  // Each step judges a full horizon of one fill from the target itself.
  const auto horizon = [](PlayoutState& state, double fill) {
    state.ResetDrift();
    state.allowance = 0.0;
    Windows(state, PlayoutState::kHorizonWindows, fill);
  };
  // Below the target, the reference takes up a share of it (20 ms at 80).
  const double reference = 0.08 - 0.08 * PlayoutState::kAllowanceShare +
                           PlayoutState::kAllowanceReturn * PlayoutState::kWindowSeconds;
  const double band = PlayoutState::kBandLeast;
  PlayoutState state;
  state.target = 0.08;
  state.driftIntegral = 0.0;
  horizon(state, 0.115);  // 35 ms above: the proportional term alone saturates
  EXPECT_EQ(state.driftIntegral, 0.0);
  EXPECT_EQ(state.trim.load(), 0.001);
  horizon(state, 0.03);  // 50 ms below: saturated the other way, still no wind-up
  EXPECT_EQ(state.driftIntegral, 0.0);
  EXPECT_EQ(state.trim.load(), -0.001);
  state.driftIntegral = 0.0005;
  horizon(state, 0.05);  // 10 ms below the reference, within the limit: the integral unwinds
  const double err = 0.05 - reference + band;
  EXPECT_DOUBLE_EQ(state.driftIntegral, 0.0005 + err * 0.0003125);
  EXPECT_NEAR(state.trim.load(), err * 0.05 + 0.0005 + err * 0.0003125 - PlayoutState::kAllowanceReturn, 1e-15);
}

TEST(PlayoutDrift, ResetDriftKeepsTheIntegral) {
  PlayoutState state;
  state.driftIntegral = 0.0002;
  state.UpdateDrift(0.1, 0.3);
  state.ResetDrift();
  EXPECT_EQ(state.driftIntegral, 0.0002);
  EXPECT_EQ(state.windowMinimum, -1.0);
  EXPECT_EQ(state.windowElapsed, 0.0);
  for (double m : state.windowMinima) EXPECT_EQ(m, -1.0);
}

TEST(PlayoutReset, ResetDropsTheBufferClearsTheControllerAndTellsTheReceivers) {
  PlayoutRig rig;
  StartPlaying(rig);
  rig.state.driftIntegral = 0.0003;
  rig.state.trim = 0.0003;
  const int resets = rig.state.resetCount.load();
  rig.state.Reset(rig.ring, 0.1, 96000.0);
  EXPECT_EQ(rig.ring.ReadPos(), rig.ring.WritePos());
  EXPECT_EQ(rig.state.driftIntegral, 0.0);
  EXPECT_EQ(rig.state.trim.load(), 0.0);
  EXPECT_EQ(rig.state.hostRate.load(), 96000.0);
  EXPECT_EQ(rig.state.fadeStep, static_cast<float>(1.0 / 960.0));
  EXPECT_EQ(rig.state.resetCount.load(), resets + 1);
  EXPECT_FALSE(rig.state.playing);
}

TEST(PlayoutReset, EngineRateIsAtLeastOneThousand) {
  EXPECT_EQ(PlayoutState::EngineRate(500.0), 1000.0);
  EXPECT_EQ(PlayoutState::EngineRate(0.0), 1000.0);
  EXPECT_EQ(PlayoutState::EngineRate(44100.0), 44100.0);
}

TEST(PlayoutTargetLimit, TargetHeadroomAndBlocksFitTheRing) {
  const struct {
    double rate;
    int block;
    double limit;
  } cases[] = {
      {48000.0, 512, (262144.0 - 12000 - 1024) / 48000.0},
      {384000.0, 512, (262144.0 - 96000 - 1024) / 384000.0},
      {384000.0, 4096, (262144.0 - 96000 - 8192) / 384000.0},
      {1000.0, 200000, 0.0},
  };
  for (const auto& c : cases) {
    const double limit = PlayoutState::TargetLimit(c.rate, 262144, c.block);
    EXPECT_DOUBLE_EQ(limit, c.limit) << c.rate << " " << c.block;
  }
  EXPECT_GT(PlayoutState::TargetLimit(192000.0, 262144, 512), 1.0);  // 1000 ms still fits at 192 kHz
}

// A writer thread racing ahead of the playout, lapping it again and again:
// the reader resynchronises (seating itself afresh) and counts a dropout for
// every lap while it plays, and never lets a frame that the writer was overwriting reach an
// output. Every channel of a written frame holds the same value, so a torn
// frame shows as a mismatch. Left to itself the reader, paced by nothing,
// outruns the writer, so now and then it waits (bounded) until the writer is
// a whole ring ahead; the writer keeps writing while the reader plays.
TEST(PlayoutConcurrency, AWriterRacingAheadNeverTearsAFrameIntoTheOutput) {
  PlayoutRig rig;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::vector<float> frames(1024 * AudioRing::kChannels);
    for (int b = 0; !stop.load(); ++b) {
      for (int i = 0; i < 1024; ++i) {
        const float value = static_cast<float>((b * 1024 + i) % 4096) / 4096.0f;
        for (int c = 0; c < AudioRing::kChannels; ++c) frames[static_cast<size_t>(i * AudioRing::kChannels + c)] = value;
      }
      rig.ring.WriteFrames(frames.data(), AudioRing::kChannels, 1024);
    }
  });
  int laps = 0;  // blocks begun with the playing reader lapped
  int playedBlocks = 0;
  // Bounded in time rather than in blocks: a loaded machine may keep the
  // reader from seating itself for a while (the writer's bursts between two
  // of its chunks are a backlog, and watching starts afresh at each).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int blocks = 0; laps < 12 && std::chrono::steady_clock::now() < deadline; ++blocks) {
    // Every third block it plays, the reader lets the writer lap it; after a
    // lap it watches the arrivals for half a second before it plays again.
    if (rig.state.playing && ++playedBlocks % 3 == 0) {
      for (int i = 0; i < 10000 && rig.ring.Fill() <= rig.ring.Capacity(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    const bool lapped = rig.state.playing && rig.ring.Fill() > rig.ring.Capacity();
    const int before = rig.Dropouts();
    rig.Block();
    if (lapped) {
      ++laps;
      EXPECT_GT(rig.Dropouts(), before) << "a lap while playing is a dropout (block " << blocks << ")";
      EXPECT_FALSE(rig.state.playing) << "the reader re-seats itself on what arrives from here";
    }
    for (int i = 0; i < rig.block; ++i) ASSERT_EQ(rig.out[0][i], rig.out[1][i]) << "block " << blocks << " frame " << i;
  }
  stop.store(true);
  writer.join();
  EXPECT_GE(laps, 10);
  EXPECT_GE(rig.Dropouts(), laps);
}

}  // namespace
}  // namespace osmivane
