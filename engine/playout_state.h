#pragma once
// PlayoutState: the receive playout, a jitter buffer on top of the receive
// AudioRing. It plays the ring into the track's outputs at the user's buffer
// length, fades in and out so that nothing is heard as a click, applies a
// pending action (PlayoutMode) only once its fade-out has reached 0, chooses
// the channels (ChannelMap) and measures how the buffer drifts, so that the
// receivers can correct the sender's clock against the host's through trim.
//
// Senders deliver in bursts (several codec frames to a packet, a relay that
// reads its input in large chunks), so the fill is a saw-tooth. What the user
// sets as the buffer is the margin kept above the saw-tooth's lowest point:
// before it plays, the playout watches at least one window of arrivals,
// following a virtual read position that advances with the host's clock,
// and settles the read position so that the lowest fill it saw would have
// stood at the target (seating). The drift controller then regulates the
// lowest point over the last eight seconds. A sender's lateness has patterns
// longer than the watch before playing (ffmpeg's 10 ms poll): a fall of that
// point in the first eight seconds faster than any clock could make lowers
// the reference the trough is held on, which then returns to the target too
// slowly to hear, rather than being chased with the pitch; and the
// controller leaves alone what the point moves by itself as the sender's
// late arrivals come and go.
//
// Threads and ownership:
// - Audio thread: every method and every plain field. It is the ring's only
//   reader and owns readPos.
// - Receiver threads (one at a time): read trim, hostRate and resetCount; the
//   SRT receive path also adds to dropouts. They write only the ring's
//   writeEnd and writePos.
// - Editor: reads dropouts, ppm and receiving, stores 0 into dropouts.
// The shared fields are lone atomics with no ordering between them: each is
// meaningful on its own (a receiver that sees a new resetCount restarts its
// resampler and then reads the current hostRate), so relaxed access suffices.

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/audio_ring.h"
#include "engine/channel_map.h"
#include "engine/playout_mode.h"

namespace osmivane {

struct PlayoutState {
  static constexpr int kMaxChunk = 256;
  static constexpr double kHeadroomSeconds = 0.25;
  static constexpr double kTrimLimit = 0.001;
  static constexpr double kWindowSeconds = 0.5;
  // The trough is taken over this many windows (8 s). A sender's
  // lateness follows patterns of its own: ffmpeg polls its input every 10 ms,
  // so its bursts leave late by an amount that slides round that grid every
  // few seconds. A shorter look follows the pattern, and the controller's
  // proportional term turns every millisecond of it into 50 ppm of pitch.
  static constexpr int kHorizonWindows = 16;
  // The most of the target that lows first seen after a start are taken up
  // as, and how fast (seconds per second, a pitch of 10 ppm) the reference
  // returns to the target afterwards.
  static constexpr double kAllowanceShare = 0.25;
  static constexpr double kAllowanceReturn = 10e-6;
  // How far the trough may stand below and above the reference before the
  // controller acts on it, seconds: a share of the depth of the sender's
  // saw-tooth, within these bounds.
  static constexpr double kBandPerDepth = 0.004;
  static constexpr double kBandLeast = 0.0005;
  static constexpr double kBandMost = 0.002;
  static constexpr double kBandAbovePerDepth = 0.03;
  static constexpr double kBandAboveMost = 0.006;
  // Seating waits for at least one window of arrivals and, while the fill
  // still falls, for the arrival that lifts it off its lowest point; never
  // longer than this.
  static constexpr double kSeatLimitSeconds = 2.0;
  // The correction applied differs from the measured drift by more than this
  // (parts per million) before the status texts show it beside the drift.
  static constexpr double kShownCorrectionPpm = 20.0;

  // ---- audio thread only
  double rate = 48000.0;  // host rate the engine runs at, at least 1000
  double target = 0.08;   // buffer target, seconds
  float fadeStep = 1.0f / 480.0f;
  bool playing = false;
  float fade = 0.0f;
  PlayoutMode mode = kSteady;
  bool countDropoutOnApply = false;
  double driftIntegral = 0.0;
  // The lowest fill of each of the last kHorizonWindows windows (-1 = none
  // yet), oldest first from windowIndex on; windowFilled of them are held.
  std::array<double, kHorizonWindows> windowMinima = EmptyWindows();
  int windowIndex = 0;
  int windowFilled = 0;
  // How far below the target the reference the controller holds the trough
  // on stands, seconds: the lows a sender's pattern shows only after the
  // start (see kHorizonWindows), which the playout takes up as they come
  // rather than chase with the pitch, and then lets go of slowly.
  double allowance = 0.0;
  double settleLowest = 0.0;  // the lowest trough since the windows restarted
  double windowMinimum = -1.0;
  double windowElapsed = 0.0;
  // Seating: watching arrivals before the read position is settled.
  bool seating = false;
  uint64_t seatClock = 0;    // virtual read position, advanced by every chunk
  int64_t seatLowest = 0;    // lowest virtual fill after a chunk, frames
  double seatElapsed = 0.0;  // seconds watched
  bool seatLifted = false;   // an arrival has lifted the fill off seatLowest
  int64_t seatPeak = 0;      // highest virtual fill since seatLowest, frames
  int64_t seatHighest = 0;   // highest virtual fill while watching, frames
  // The fill has stopped rising since watching began: until then it rose with
  // the first arrivals, and a point on that rise is no trough (a backlog
  // spread over the first blocks would be kept as the pattern's depth).
  bool seatFallen = false;
  int64_t seatPrevious = 0;  // virtual fill after the previous block, frames
  // How far the arrivals lifted the fill above its lowest point while
  // seating: the depth of the sender's saw-tooth, which a burst may reach
  // without being stale.
  uint64_t seatDepth = 0;
  // Arrivals: the ring is read once per host block, so on its own the fill
  // it shows moves in steps of a block. The arrivals since the previous
  // block, placed in time between the two, give the fill just before each
  // landed, which is the saw-tooth's true lowest point.
  bool arrivalSeen = false;
  // The lowest of those fills, as the read position after this block's
  // last chunk that would leave that fill (fill = mark - read position).
  uint64_t arrivalMark = 0;
  // Frames a pending kSkipAhead drops, measured when it was raised.
  uint64_t skipFrames = 0;
  // Interleaved frames; a chunk copies only the channels its map plays.
  std::array<float, kMaxChunk * AudioRing::kChannels> scratch{};
  ChannelMap appliedMap{};
  ChannelMap requestedMap{};

  // ---- shared with the receivers and the editor
  std::atomic<double> trim{0.0};
  std::atomic<double> hostRate{0.0};
  std::atomic<int> resetCount{0};
  std::atomic<int> dropouts{0};
  std::atomic<double> ppm{0.0};
  std::atomic<bool> receiving{false};
  // The fill the controller regulates (the second lowest window minimum
  // over the horizon), seconds, for the status lines; -1 while no window has
  // ended since play began.
  std::atomic<double> trough{-1.0};

  // ---- the receive engine's transitions (audio thread)

  // Starts afresh at sampleRate (raised to 1000): drops everything buffered,
  // clears the drift controller and tells the receivers through resetCount.
  void Reset(AudioRing& ring, double targetSeconds, double sampleRate);
  // The stream changed: empties the ring at once while buffering; while
  // playing, fades out first and then empties it.
  void ChangeSource(AudioRing& ring);
  // The user's buffer length changed. A change above 20 ms while playing
  // fades out and re-buffers or skips ahead; smaller ones act through the
  // target alone.
  void ChangeTarget(double targetSeconds);

  // The engine rate for a host rate: never below 1000 frames per second.
  static double EngineRate(double sampleRate);
  // The longest target, in seconds, that the ring can hold at `rate` together
  // with the 250 ms headroom, the block the target is counted from and one
  // block of room for the writer; longer targets are played at this length.
  static double TargetLimit(double rate, uint64_t capacity, int blockFrames);

  // A host block of `frames` frames begins at nowNs (ArrivalLog's clock):
  // places the ring's arrivals since the previous block between the two.
  // Called once per block, before its chunks are played; nowNs = 0 when the
  // ring has no arrival pending, so that the clock is read only when needed.
  void BeginBlock(AudioRing& ring, int64_t nowNs, int frames);
  // Plays chunk (<= 256) frames into the outputs from frame start on;
  // remaining = frames of the host block from start to its end.
  void Play(AudioRing& ring, double* const* outputs, int nOut, int start, int chunk, int remaining);
  // Feeds one chunk's fill (seconds, after the chunk) and length (seconds)
  // into the drift measurement.
  void UpdateDrift(double fillSeconds, double elapsedSeconds);
  // Restarts the drift windows; the integral survives.
  void ResetDrift();

  // Whether the correction applied (trim, as parts per million) differs
  // enough from the measured drift to be shown beside it.
  static bool CorrectionShown(double measuredPpm, double appliedPpm) {
    return appliedPpm - measuredPpm > kShownCorrectionPpm || measuredPpm - appliedPpm > kShownCorrectionPpm;
  }

 private:
  // How many outputs a map feeds from the ring, and how many source channels
  // from map.first on that takes.
  struct Sources {
    int fed;
    int copied;
  };
  static Sources SourcesOf(const ChannelMap& map, int nOut);
  static constexpr std::array<double, kHorizonWindows> EmptyWindows() {
    std::array<double, kHorizonWindows> empty{};
    for (double& minimum : empty) minimum = -1.0;
    return empty;
  }

  void DropToTarget(AudioRing& ring, uint64_t targetFrames);
  // What the ring keeps while the playout watches arrivals before it plays.
  static uint64_t WatchKeep(const AudioRing& ring) { return ring.Capacity() / 4 * 3; }
  // Drops the n oldest buffered frames (no more than are buffered).
  void DropOldest(AudioRing& ring, uint64_t n);
  // Stops playing; the next start seats itself afresh.
  void StopPlaying();
  // One chunk of seating while not playing. True when the read position is
  // settled and this chunk plays; targetFrames is the target alone.
  bool Seat(AudioRing& ring, uint64_t chunk, uint64_t targetFrames, bool blockEnd);
  // The fill just before the lowest arrival of this block, counted from
  // `position` as the read position after the block; none unless blockEnd.
  int64_t ArrivalFill(uint64_t position, bool blockEnd, int64_t otherwise) const;
  void RaiseSkip(uint64_t frames, bool countDropout);
  void CountDropout() { dropouts.fetch_add(1, std::memory_order_relaxed); }
  void ApplyPendingAction(AudioRing& ring);
  void RenderFrames(double* const* outputs, int nOut, int start, uint64_t frames, float fadeTarget,
                    float stepUp, float stepDown);
};

}  // namespace osmivane
