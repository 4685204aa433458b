// The send clock in simulated time: a host writes 512-frame blocks into the
// ring at its own rate while the sender thread ticks every 2 ms, and a sink
// records what went out. Every sample carries its frame number (plus one, so
// that silence is told apart), so the tests see gaps, jumps and repeats.
// Nothing here waits.

#include "transport/srt/send_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace osmivane::srt {
namespace {

constexpr double kRate = 48000.0;
constexpr double kTick = 0.002;

struct RecordingSink final : SendBlockSink {
  void SendBlock(const float* data, int stride, int channels, int frames) override {
    EXPECT_EQ(stride, SendClock::kStride);
    lastChannels = channels;
    lastFrames = frames;
    blocks += 1;
    const float first = data[0];
    if (first == 0.0f) {
      silent += 1;
      for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) EXPECT_EQ(data[c * stride + i], 0.0f);
      return;
    }
    // Within a block the frames are consecutive and every channel is there.
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(data[i], first + static_cast<float>(i));
      for (int c = 1; c < channels; ++c) ASSERT_EQ(data[c * stride + i], -data[i]);
    }
    if (lastReal > 0.0f && first != lastReal + 1.0f) jumps += 1;
    lastReal = first + static_cast<float>(frames - 1);
    real += 1;
  }
  int blocks = 0, real = 0, silent = 0, jumps = 0;
  int lastChannels = 0, lastFrames = 0;
  float lastReal = 0.0f;  // frame number (plus one) of the last real frame sent
};

// A host and a sender thread sharing one ring, in simulated time.
struct Sim {
  explicit Sim(double latency = 0.04, uint64_t capacity = AudioRing::kDefaultCapacity, double hostPpm = 0.0,
               int channels = 2)
      : ring(capacity), hostRate(kRate * (1.0 + hostPpm * 1e-6)) {
    clock.Reset(ring, kRate, channels, latency);
  }

  // Writes n frames the way the send tap does: frame f holds f + 1 on
  // channel 0 and its negation on the others.
  void Write(uint64_t n) {
    const uint64_t w = ring.BeginWrite(n);
    for (uint64_t i = 0; i < n; ++i) {
      const float v = static_cast<float>(w + i + 1);
      for (int c = 0; c < AudioRing::kChannels; ++c) ring.Store(w + i, c, c == 0 ? v : -v);
    }
    ring.CommitWrite(w + n);
  }

  // Runs for `seconds`: the host writes its blocks as they fall due (unless
  // stalled) and the sender ticks every 2 ms.
  void Run(double seconds, bool hostWrites = true) {
    const int ticks = static_cast<int>(std::lround(seconds / kTick));
    for (int t = 0; t < ticks; ++t) {
      now += kTick;
      if (hostWrites) {
        hostDue += hostRate * kTick;
        while (hostDue >= hostBlock) {
          hostDue -= hostBlock;
          Write(static_cast<uint64_t>(hostBlock));
        }
      }
      clock.Tick(ring, sink, now);
      minTrim = std::min(minTrim, clock.Trim());
      maxTrim = std::max(maxTrim, clock.Trim());
    }
  }
  void Tick(double at) {
    now = at;
    clock.Tick(ring, sink, now);
  }
  double FillSeconds() const { return static_cast<double>(ring.WritePos() - ring.ReadPos()) / kRate; }

  int hostBlock = 512;
  AudioRing ring;
  SendClock clock;
  RecordingSink sink;
  double hostRate;
  double hostDue = 0.0;
  double now = 100.0;  // any origin
  double minTrim = 0.0, maxTrim = 0.0;
};

TEST(SendClock, BlockIsTenMillisecondsRoundedHalfAwayFromZero) {
  struct Case {
    double rate;
    double clockRate;
    int frames;
  } cases[] = {{48000, 48000, 480}, {44100, 44100, 441}, {192000, 192000, 1920}, {8000, 8000, 80},
               {500, 1000, 10},     {1050, 1050, 11},    {44150, 44150, 442},   {384000, 384000, 1920},
               {std::nan(""), 1000, 10}};
  AudioRing ring(1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SendClock clock;
    clock.Reset(ring, c.rate, 2, 0.04);
    EXPECT_EQ(clock.Rate(), c.clockRate);
    EXPECT_EQ(clock.BlockFrames(), c.frames);
  }
}

TEST(SendClock, ChannelsAreClampedAndCarriedToTheSink) {
  for (auto [asked, used] : {std::pair{0, 1}, {1, 1}, {6, 6}, {8, 8}, {12, 8}}) {
    Sim sim(0.04, AudioRing::kDefaultCapacity, 0.0, asked);
    sim.Run(0.2);
    EXPECT_EQ(sim.sink.lastChannels, used);
    EXPECT_EQ(sim.sink.lastFrames, 480);
  }
}

TEST(SendClock, FirstTickPullsNothingThenOneBlockAboutEveryFifthTick) {
  Sim sim;
  sim.Tick(5.0);
  EXPECT_EQ(sim.sink.blocks, 0);
  int lastPull = 0;
  for (int t = 1; t <= 100; ++t) {
    const int before = sim.sink.blocks;
    sim.Tick(5.0 + t * kTick);
    if (sim.sink.blocks == before) continue;
    EXPECT_EQ(sim.sink.blocks, before + 1);
    EXPECT_NEAR(t - lastPull, 5, 1);
    lastPull = t;
  }
  EXPECT_NEAR(sim.sink.blocks, 20, 1);
}

TEST(SendClock, LateThreadPullsAtMostHalfASecondAndSkipsTheRest) {
  Sim sim;
  sim.Tick(1.0);
  sim.Tick(4.0);
  EXPECT_EQ(sim.sink.blocks, 50);
  sim.Tick(3.0);  // time going backwards pulls nothing
  EXPECT_EQ(sim.sink.blocks, 50);
}

// A fresh start: silence until the target plus one block is there, then one
// window of watched pulls (each takes its block, still sending silence), and
// the audio goes out from where the lowest fill after a pull is the target.
TEST(SendClock, AFreshStartPrefillsThenWatchesOneWindowAndSeatsOnTheTarget) {
  Sim sim;  // 40 ms: 1920 + 480 = 2400 frames
  sim.Tick(0.0);
  sim.Write(2399);
  sim.Tick(0.01);
  EXPECT_EQ(sim.sink.silent, 1);
  EXPECT_TRUE(sim.clock.Prefilling());
  // A writer one block ahead of every pull, plus 3 ms that the seat drops.
  sim.Write(1 + 144);
  double t = 0.01;
  int watched = 0;
  while (sim.clock.Prefilling() && watched < 100) {
    t += 0.01;
    sim.Tick(t);
    sim.Write(480);
    if (sim.clock.Prefilling()) ++watched;
  }
  EXPECT_EQ(watched, 49);  // the 50th pull ends the window and sends
  EXPECT_EQ(sim.sink.real, 1);
  EXPECT_EQ(sim.sink.silent, 1 + watched);
  // The pulls went on taking their blocks, so what goes out is the newest
  // audio, from where the lowest fill after a pull (1920 + 144) is the target.
  EXPECT_EQ(sim.ring.WritePos() - sim.ring.ReadPos(), 1920u + 480u);
  EXPECT_EQ(sim.sink.lastReal, static_cast<float>(sim.ring.ReadPos()));
}

// Where the prefill's last pull falls between the host's blocks used to be
// where the fill stayed: up to a block and a host block above the target,
// which the trim took out over minutes with the stream sent up to 0.04 %
// fast. Seated, the trim stays near 0 from the first window on.
TEST(SendClock, AFreshStartSeatsOnTheTargetWhateverTheHostsBlockAndPhase) {
  for (int hostBlock : {64, 256, 512, 1024}) {
    for (double phase : {0.0, 0.3, 0.7}) {
      SCOPED_TRACE(::testing::Message() << hostBlock << "-frame host blocks, phase " << phase);
      Sim sim;
      sim.hostBlock = hostBlock;
      sim.hostDue = phase * hostBlock;
      sim.Run(1.0);
      EXPECT_FALSE(sim.clock.Prefilling());
      sim.minTrim = sim.maxTrim = sim.clock.Trim();
      sim.Run(30.0);
      EXPECT_EQ(sim.clock.Dropouts(), 0);
      EXPECT_EQ(sim.sink.jumps, 0);
      EXPECT_LE(sim.maxTrim, 20e-6);
      EXPECT_GE(sim.minTrim, -20e-6);
    }
  }
}

// A host that delivers in spurts never gives the watching a whole window:
// the start then goes out the plain way once the ring has filled again.
TEST(SendClock, AFreshStartWhoseWriterStopsWhileWatchedStillStarts) {
  Sim sim;
  for (int spurt = 0; spurt < 8; ++spurt) {
    sim.Run(0.3);
    sim.Run(0.08, false);
  }
  EXPECT_GT(sim.sink.real, 100);
  EXPECT_GT(sim.clock.Dropouts(), 0);  // each stall ran the ring dry
}

TEST(SendClock, ResetDropsWhatTheRingHeld) {
  Sim sim;
  sim.Write(10000);
  sim.clock.Reset(sim.ring, kRate, 2, 0.04);
  EXPECT_EQ(sim.ring.ReadPos(), sim.ring.WritePos());
  EXPECT_EQ(sim.clock.Dropouts(), 0);
  EXPECT_TRUE(sim.clock.Prefilling());
}

// The trim is proportional to the smallest fill's distance from the target
// (0.02 per second of fill), so it settles within a few minutes with the
// ring holding the target plus what the host's offset needs.
TEST(SendClock, SteadyHostStreamsWithoutGapsAndTheTrimTakesUpItsOffset) {
  for (double ppm : {0.0, 300.0, -300.0}) {
    SCOPED_TRACE(ppm);
    Sim sim(0.04, AudioRing::kDefaultCapacity, ppm);
    sim.Run(300.0);
    EXPECT_EQ(sim.clock.Dropouts(), 0);
    EXPECT_EQ(sim.sink.jumps, 0);
    EXPECT_LT(sim.sink.silent, 60);  // the prefill and the watched window
    EXPECT_NEAR(sim.clock.Trim(), ppm * 1e-6, 20e-6);
    // The lowest fill after a pull is the target: between pulls the ring
    // also holds the block about to be pulled and a host block.
    const double expected = 0.04 + ppm * 1e-6 / 0.02;
    EXPECT_GE(sim.FillSeconds(), expected - 0.003);
    EXPECT_LE(sim.FillSeconds(), expected + (480.0 + 512.0) / kRate + 0.003);
  }
}

TEST(SendClock, TrimIsBoundedToATenthOfAPercent) {
  for (double ppm : {5000.0, -5000.0}) {
    SCOPED_TRACE(ppm);
    Sim sim(0.2, AudioRing::kDefaultCapacity, ppm);
    sim.Run(20.0);
    EXPECT_GE(sim.minTrim, -SendClock::kMaxTrim);
    EXPECT_LE(sim.maxTrim, SendClock::kMaxTrim);
    EXPECT_EQ(ppm > 0 ? sim.maxTrim : -sim.minTrim, SendClock::kMaxTrim);
  }
}

// A writer that refills exactly what each 10 ms tick pulls keeps the ring at a
// fixed level above the target.
double TrimForSurplus(double surplus) {
  Sim sim;
  sim.Tick(0.0);
  // The watched window of a fresh start with the writer keeping pace, then
  // the surplus, just before the pull that ends the watching and seats.
  sim.Write(1920 + 480);
  double t = 0.0;
  for (int pull = 0; pull < 49; ++pull) {
    t += 0.01;
    sim.Tick(t);
    sim.Write(480);
  }
  sim.Write(static_cast<uint64_t>(std::lround(surplus * kRate)));
  for (int block = 0; block < 60 && sim.clock.Trim() == 0.0; ++block) {
    t += 0.01;
    sim.Tick(t);
    sim.Write(480);
  }
  return sim.clock.Trim();
}

TEST(SendClock, FirstWindowGivesTheTrimFromTheFillAboveTheTarget) {
  EXPECT_NEAR(TrimForSurplus(0.010), 0.0002, 1e-12);
  EXPECT_NEAR(TrimForSurplus(0.100), 0.001, 1e-12);  // held at the limit
}

TEST(SendClock, SmallLatencyIncreaseIsLeftToTheTrim) {
  Sim sim;
  sim.Run(3.0);
  const int silentBefore = sim.sink.silent;
  sim.clock.SetLatency(sim.ring, 0.05);
  sim.Run(30.0);
  EXPECT_EQ(sim.sink.silent, silentBefore);
  EXPECT_EQ(sim.sink.jumps, 0);
  EXPECT_EQ(sim.clock.Dropouts(), 0);
  EXPECT_NEAR(sim.FillSeconds(), 0.05, 0.015);
}

TEST(SendClock, LargeLatencyIncreasePrefillsToTheNewTarget) {
  Sim sim;
  sim.Run(3.0);
  const int silentBefore = sim.sink.silent;
  sim.clock.SetLatency(sim.ring, 0.1);
  EXPECT_TRUE(sim.clock.Prefilling());
  sim.Run(0.2);
  // About 60 ms of silence, then the audio goes on where it stopped.
  EXPECT_NEAR(sim.sink.silent - silentBefore, 6, 2);
  EXPECT_EQ(sim.sink.jumps, 0);
  EXPECT_FALSE(sim.clock.Prefilling());
  sim.Run(3.0);
  EXPECT_NEAR(sim.FillSeconds(), 0.1, 0.015);
  EXPECT_EQ(sim.clock.Dropouts(), 0);
}

TEST(SendClock, LargeLatencyDecreaseDropsTheOldestAudioAtOnce) {
  Sim sim(0.1);
  sim.Run(3.0);
  sim.clock.SetLatency(sim.ring, 0.04);
  EXPECT_EQ(sim.ring.WritePos() - sim.ring.ReadPos(), 1920u);
  const int silentBefore = sim.sink.silent;
  sim.Run(3.0);
  EXPECT_EQ(sim.sink.jumps, 1);
  EXPECT_EQ(sim.sink.silent, silentBefore);
  EXPECT_EQ(sim.clock.Dropouts(), 0);
}

TEST(SendClock, OverrunLeavesExactlyTheTargetAndCountsOneDropout) {
  Sim sim(0.04, 8192);
  sim.Run(1.0);
  sim.Write(9000);  // the writer laps the reader
  sim.Tick(sim.now + 0.01);
  EXPECT_EQ(sim.clock.Dropouts(), 1);
  EXPECT_EQ(sim.sink.jumps, 1);
  // The pull after the jump took one block of the target that was left.
  EXPECT_EQ(sim.ring.WritePos() - sim.ring.ReadPos(), 1920u - 480u);
  EXPECT_EQ(sim.sink.lastReal, static_cast<float>(sim.ring.ReadPos()));
}

// A host that catches up after a stall writes far more than the target
// without lapping the ring. Drained at a tenth of a percent that backlog
// would be sent fast for minutes (a receiver would take it for the sender's
// clock); once four windows have stood far above the target it goes at once.
TEST(SendClock, ABacklogThatStaysFarAboveTheTargetIsDroppedAtOnce) {
  for (double backlog : {0.5, 2.0}) {
    SCOPED_TRACE(backlog);
    Sim sim;
    sim.Run(2.0);
    sim.Write(static_cast<uint64_t>(backlog * kRate));
    sim.Run(2.5);
    EXPECT_EQ(sim.clock.Dropouts(), 1);
    EXPECT_EQ(sim.sink.jumps, 1);
    EXPECT_LT(sim.FillSeconds(), 0.04 + 0.015);
    sim.Run(5.0);
    EXPECT_EQ(sim.clock.Dropouts(), 1);
    EXPECT_LT(std::fabs(sim.clock.Trim()), 0.0002) << "no lasting trim from the backlog";
  }
}

TEST(SendClock, BlockBeingOverwrittenIsDroppedForSilence) {
  Sim sim(0.04, 8192);
  sim.Run(1.0);
  const int silentBefore = sim.sink.silent;
  // The writer has announced a block that overwrites the whole ring but not
  // finished it: the frames at the read position are no longer safe.
  const uint64_t w = sim.ring.BeginWrite(8192);
  sim.Tick(sim.now + 0.01);
  EXPECT_EQ(sim.clock.Dropouts(), 1);
  EXPECT_EQ(sim.sink.silent, silentBefore + 1);
  sim.ring.CommitWrite(w + 8192);
}

TEST(SendClock, WriterStallThatEmptiesTheRingCountsOneDropoutOnResume) {
  Sim sim;
  sim.Run(2.0);
  sim.Run(0.08, false);  // longer than the 40 ms (plus a host block) the ring held
  EXPECT_GT(sim.sink.silent, 1);
  EXPECT_EQ(sim.clock.Dropouts(), 0);  // counted only when the writer comes back
  sim.Run(1.0);
  EXPECT_EQ(sim.clock.Dropouts(), 1);
}

TEST(SendClock, HostPauseIsNotADropout) {
  Sim sim;
  sim.Run(2.0);
  const int blocksBefore = sim.sink.blocks;
  sim.Run(2.0, false);
  EXPECT_NEAR(sim.sink.blocks - blocksBefore, 200, 1);  // silence keeps going out
  sim.Run(2.0);
  EXPECT_EQ(sim.clock.Dropouts(), 0);
  EXPECT_EQ(sim.sink.jumps, 0);
}

TEST(SendClock, ResetDropoutsRestartsTheCount) {
  Sim sim;
  sim.Run(1.0);
  for (int i = 0; i < 3; ++i) {
    sim.Run(0.08, false);
    sim.Run(0.5);
  }
  EXPECT_EQ(sim.clock.Dropouts(), 3);
  sim.clock.ResetDropouts();
  sim.Run(0.08, false);
  sim.Run(0.5);
  EXPECT_EQ(sim.clock.Dropouts(), 1);
}

}  // namespace
}  // namespace osmivane::srt
