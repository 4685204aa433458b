#pragma once
// SendTap: the front of each sender. The audio thread writes the track's input
// block into the sender's AudioRing through it; the sender thread reads the ring.
//
// Threads:
// - UI thread: Enable (the sender's Start) and Disable (its Stop).
// - Audio thread: Write. Never allocates, never locks.
// - Sender thread and display functions: Ring, Channels.
// - Editor: TakePeaks.
// The ring is made on the first Enable and kept until the tap is destroyed, so
// the audio thread never holds a stale pointer. Enable publishes the ring
// pointer before it sets the enabled flag (release); Write reads the flag
// (acquire) before it uses the pointer.

#include <atomic>
#include <memory>

#include "engine/audio_ring.h"
#include "engine/peak_meter.h"

namespace osmivane {

class SendTap {
 public:
  SendTap() = default;
  SendTap(const SendTap&) = delete;
  SendTap& operator=(const SendTap&) = delete;

  // UI thread. Makes the ring on the first call (allocates 8 MiB), then lets
  // the audio thread feed it.
  void Enable();
  // UI thread. The audio thread stops feeding the ring from its next block.
  void Disable() { mEnabled.store(false, std::memory_order_release); }
  bool IsEnabled() const { return mEnabled.load(std::memory_order_acquire); }

  // Audio thread. Writes n frames of the first min(channels, 8) inputs into the
  // ring, scaled by a gain that moves linearly from the previous block's gain
  // to `gain`, reaching it on the last frame; raises the peak meters.
  void Write(const double* const* inputs, int channels, int n, float gain);

  // The ring the sender reads; null before the first Enable.
  AudioRing* Ring() const { return mPublishedRing.load(std::memory_order_acquire); }
  // Channel count of the last block the audio thread offered, enabled or not
  // (1..8; 2 before any block).
  int Channels() const { return mChannels.load(std::memory_order_relaxed); }

  // Editor: the largest absolute sample per channel since the last take.
  std::array<float, 8> TakePeaks() { return osmivane::TakePeaks(mPeaks); }

 private:
  std::unique_ptr<AudioRing> mRing;
  std::atomic<AudioRing*> mPublishedRing{nullptr};
  std::atomic<bool> mEnabled{false};
  float mLastGain = 0.0f;  // audio thread only
  bool mPrimed = false;    // audio thread only
  std::atomic<int> mChannels{2};
  PeakMeters mPeaks{};
};

}  // namespace osmivane
