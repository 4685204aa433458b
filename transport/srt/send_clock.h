#pragma once
// SendClock: the pacing of both senders. The audio thread writes whatever
// block the host processes into the send AudioRing whenever the host calls;
// the sender thread, woken about every 2 ms, calls Tick with its own
// monotonic time and the clock pulls fixed 10 ms blocks as they fall due.
//
// What it keeps: a latency target's worth of audio in the ring. It sends
// silence while the ring fills up (prefill) or has run dry (underrun), jumps
// over an overrun so that exactly the target stays in the ring, counts
// dropouts, and trims its pull rate by at most 0.1 % toward the target, which
// follows the slow drift between the host's audio clock and the computer's.
// Every block that falls due goes to the sink, real or silent, so the stream
// never stops while the sender runs.
//
// A fresh start seats itself: the trim steers the lowest fill after a pull,
// and where the first pull falls between the host's blocks leaves that up to
// a block and a host block above the target, which the trim would then take
// out over minutes while the stream ran fast (a receiver learns that as the
// sender's drift). So after Reset, once the prefill is there, the clock
// watches one window of pulls, still sending silence and letting the audio
// go, and then sets its read position so that the lowest fill it saw stands
// on the target. A later prefill (after an underrun or a larger latency),
// or one whose writer stopped while it was watched, goes on where the audio
// stopped, without watching.
//
// Threads: one sender thread owns the clock; no lock. The clock is the single
// reader of its ring (the send tap on the audio thread is the single writer):
// it reads the write position and write end as the ring publishes them and is
// the only one to move the read position.
//
// Time is whatever the caller passes to Tick, in seconds from any origin, so
// tests drive the clock in simulated time; the sender threads pass the
// monotonic clock.
//
// Never allocates and never blocks: the block buffer is part of the object
// (8 x 1920 floats), the ring is read in place, and one tick pulls at most
// 0.5 s of audio however late the thread woke.

#include <array>
#include <cstdint>

#include "engine/audio_ring.h"

namespace osmivane::srt {

// Where a paced block goes. The samples are channel-planar: channel c starts
// at data + c * stride. The sink must be done with the data when it returns.
class SendBlockSink {
 public:
  virtual void SendBlock(const float* data, int stride, int channels, int frames) = 0;

 protected:
  ~SendBlockSink() = default;
};

class SendClock {
 public:
  static constexpr int kMaxBlockFrames = 1920;  // 10 ms at 192 kHz
  static constexpr int kStride = kMaxBlockFrames;
  static constexpr double kMinRate = 1000.0;
  static constexpr double kMaxTickSeconds = 0.5;
  static constexpr double kMaxTrim = 0.001;
  static constexpr double kWindowSeconds = 0.5;
  static constexpr int kWindows = 4;
  // A latency change up to this much is left to the trim.
  static constexpr double kLatencyJumpSeconds = 0.02;
  // A stall longer than the target plus this is the host pausing, not a dropout.
  static constexpr double kPauseGraceSeconds = 0.1;

  // Starts afresh on ring: drops whatever it held, prefills, forgets the
  // drift, and zeroes the dropouts.
  void Reset(AudioRing& ring, double rate, int channels, double latency);
  // A new latency target: a small change is left to the trim; a larger
  // increase prefills again; a larger decrease drops the oldest audio at once.
  void SetLatency(AudioRing& ring, double latency);
  // Pulls every block that has fallen due by now (seconds, monotonic).
  void Tick(AudioRing& ring, SendBlockSink& sink, double now);
  // Forgets the drift measurement; the trim stays until the next window ends.
  void ClearWindows();

  double Rate() const { return mRate; }
  int Channels() const { return mChannels; }
  int BlockFrames() const { return mBlockFrames; }
  double Latency() const { return mLatency; }
  double Trim() const { return mTrim; }
  bool Prefilling() const { return mPrefill; }
  int Dropouts() const { return mDropouts; }
  void ResetDropouts() { mDropouts = 0; }

 private:
  void PullBlock(AudioRing& ring, SendBlockSink& sink);
  void SendSilence(SendBlockSink& sink);
  // The writer overwrote the frames being read: keep the target, count a
  // dropout, send silence.
  void Recover(AudioRing& ring, SendBlockSink& sink);
  // Leaves at most the latency target in the ring (the newest audio).
  void KeepOnlyTarget(AudioRing& ring) const;
  // True when the ring holds a backlog to drop (the windows stand far above
  // the target).
  bool MeasureDrift(uint64_t fillAfter);
  // One pull of the prefill; true when the prefill is over and this pull
  // sends audio from the (possibly moved) read position.
  bool EndPrefill(AudioRing& ring, uint64_t fill);
  int64_t TargetFrames() const;

  double mRate = 48000.0;
  int mChannels = 2;
  int mBlockFrames = 480;
  double mLatency = 0.04;
  bool mStarted = false;
  double mLastTime = 0.0;
  double mFramesDue = 0.0;
  double mTrim = 0.0;
  bool mPrefill = true;
  // Seating after Reset: pending until the prefill is there, then watching
  // one window of pulls for the lowest fill after a pull (frames).
  bool mSeatPending = true;
  bool mSeating = false;
  int64_t mSeatLowest = 0;
  double mSeatTime = 0.0;
  bool mUnderrun = false;
  uint64_t mLastWritePos = 0;
  double mStallTime = 0.0;
  std::array<double, kWindows> mWindowMinima{-1.0, -1.0, -1.0, -1.0};
  int mWindowIndex = 0;
  double mWindowMinimum = -1.0;
  double mWindowTime = 0.0;
  std::array<float, AudioRing::kChannels * kMaxBlockFrames> mBlock{};
  int mDropouts = 0;
};

}  // namespace osmivane::srt
