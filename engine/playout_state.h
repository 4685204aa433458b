#pragma once
// PlayoutState: the receive playout, a jitter buffer on top of the receive
// AudioRing. It plays the ring into the track's outputs at the user's buffer
// length, fades in and out so that nothing is heard as a click, applies a
// pending action (PlayoutMode) only once its fade-out has reached 0, chooses
// the channels (ChannelMap) and measures how the buffer drifts, so that the
// receivers can correct the sender's clock against the host's through trim.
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

  // ---- audio thread only
  double rate = 48000.0;  // host rate the engine runs at, at least 1000
  double target = 0.08;   // buffer target, seconds
  float fadeStep = 1.0f / 480.0f;
  bool playing = false;
  float fade = 0.0f;
  PlayoutMode mode = kSteady;
  bool countDropoutOnApply = false;
  double driftIntegral = 0.0;
  std::array<double, 4> windowMinima{-1.0, -1.0, -1.0, -1.0};
  int windowIndex = 0;
  double windowMinimum = -1.0;
  double windowElapsed = 0.0;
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

  // Plays chunk (<= 256) frames into the outputs from frame start on;
  // remaining = frames of the host block from start to its end.
  void Play(AudioRing& ring, double* const* outputs, int nOut, int start, int chunk, int remaining);
  // Feeds one chunk's fill (seconds, after the chunk) and length (seconds)
  // into the drift measurement.
  void UpdateDrift(double fillSeconds, double elapsedSeconds);
  // Restarts the drift windows; the integral survives.
  void ResetDrift();

 private:
  // How many outputs a map feeds from the ring, and how many source channels
  // from map.first on that takes.
  struct Sources {
    int fed;
    int copied;
  };
  static Sources SourcesOf(const ChannelMap& map, int nOut);

  void DropToTarget(AudioRing& ring, uint64_t targetFrames);
  void CountDropout() { dropouts.fetch_add(1, std::memory_order_relaxed); }
  void ApplyPendingAction(AudioRing& ring, uint64_t targetFrames);
  void RenderFrames(double* const* outputs, int nOut, int start, uint64_t frames, float fadeTarget,
                    float stepUp, float stepDown);
};

}  // namespace osmivane
