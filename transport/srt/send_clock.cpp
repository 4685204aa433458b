#include "transport/srt/send_clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace osmivane::srt {

void SendClock::Reset(AudioRing& ring, double rate, int channels, double latency) {
  // A NaN rate counts as the smallest: the clock still paces something sane.
  mRate = rate >= kMinRate ? rate : kMinRate;
  mChannels = std::clamp(channels, 1, AudioRing::kChannels);
  mBlockFrames = static_cast<int>(std::clamp(std::lround(mRate / 100.0), 1L, static_cast<long>(kMaxBlockFrames)));
  mLatency = latency;
  mStarted = false;
  mFramesDue = 0.0;
  mPrefill = true;
  mSeatPending = true;
  mSeating = false;
  mUnderrun = false;
  mStallTime = 0.0;
  mTrim = 0.0;
  const uint64_t w = ring.WritePos();
  mLastWritePos = w;
  ClearWindows();
  ring.SetReadPos(w);
  mDropouts = 0;
}

void SendClock::ClearWindows() {
  mWindowMinima.fill(-1.0);
  mWindowMinimum = -1.0;
  mWindowIndex = 0;
  mWindowTime = 0.0;
}

void SendClock::SetLatency(AudioRing& ring, double latency) {
  const double old = mLatency;
  mLatency = latency;
  if (std::fabs(latency - old) <= kLatencyJumpSeconds) return;
  if (latency > old) {
    mPrefill = true;
  } else {
    KeepOnlyTarget(ring);
  }
  ClearWindows();
}

void SendClock::Tick(AudioRing& ring, SendBlockSink& sink, double now) {
  if (!mStarted) {
    mStarted = true;
    mLastTime = now;
  }
  double dt = now - mLastTime;
  mLastTime = now;
  dt = std::clamp(dt, 0.0, kMaxTickSeconds);  // a late thread skips time, it does not catch up
  mFramesDue += mRate * dt * (1.0 + mTrim);
  const double block = static_cast<double>(mBlockFrames);
  while (mFramesDue >= block) {
    mFramesDue -= block;
    PullBlock(ring, sink);
  }
}

int64_t SendClock::TargetFrames() const { return std::llround(mRate * mLatency); }

void SendClock::KeepOnlyTarget(AudioRing& ring) const {
  const uint64_t w = ring.WritePos();
  const int64_t keep = std::max<int64_t>(TargetFrames(), 0);
  if (w - ring.ReadPos() > static_cast<uint64_t>(keep)) ring.SetReadPos(w - static_cast<uint64_t>(keep));
}

void SendClock::SendSilence(SendBlockSink& sink) {
  for (int c = 0; c < mChannels; ++c) {
    float* channel = mBlock.data() + static_cast<size_t>(c) * kStride;
    std::fill(channel, channel + mBlockFrames, 0.0f);
  }
  sink.SendBlock(mBlock.data(), kStride, mChannels, mBlockFrames);
}

void SendClock::PullBlock(AudioRing& ring, SendBlockSink& sink) {
  const uint64_t blockFrames = static_cast<uint64_t>(mBlockFrames);
  const double blockSeconds = static_cast<double>(mBlockFrames) / mRate;

  // Writer activity: a writer that resumes soon after running the ring dry
  // made an audible gap; one that was away for long was the host pausing.
  const uint64_t w = ring.WritePos();
  if (w != mLastWritePos) {
    if (mUnderrun && mStallTime <= mLatency + kPauseGraceSeconds) mDropouts += 1;
    mUnderrun = false;
    mStallTime = 0.0;
  } else {
    mStallTime += blockSeconds;
  }
  mLastWritePos = w;

  uint64_t fill = ring.WritePos() - ring.ReadPos();
  if (fill > ring.Capacity()) {  // lapped: the frames at the read position are gone
    KeepOnlyTarget(ring);
    mDropouts += 1;
    fill = ring.WritePos() - ring.ReadPos();
  }

  if (mPrefill) {
    if (!EndPrefill(ring, fill)) {
      SendSilence(sink);
      return;
    }
    fill = ring.WritePos() - ring.ReadPos();
  }

  if (fill < blockFrames) {
    mPrefill = true;
    mUnderrun = true;
    SendSilence(sink);
    return;
  }

  const uint64_t r = ring.ReadPos();
  if (!ring.Intact(r, blockFrames)) {
    Recover(ring, sink);
    return;
  }
  for (int c = 0; c < mChannels; ++c) {
    float* channel = mBlock.data() + static_cast<size_t>(c) * kStride;
    for (uint64_t i = 0; i < blockFrames; ++i) channel[i] = ring.Load(r + i, c);
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  if (!ring.Intact(r, blockFrames)) {  // overwritten while being copied
    Recover(ring, sink);
    return;
  }

  ring.SetReadPos(r + blockFrames);
  sink.SendBlock(mBlock.data(), kStride, mChannels, mBlockFrames);
  if (MeasureDrift(fill - blockFrames)) {
    // A backlog (a host that caught up after a stall) would take minutes to
    // drain at a tenth of a percent, all that time sent fast: it goes at once.
    KeepOnlyTarget(ring);
    mDropouts += 1;
    ClearWindows();
  }
}

bool SendClock::EndPrefill(AudioRing& ring, uint64_t fill) {
  const int64_t blockFrames = mBlockFrames;
  if (!mSeating) {
    if (static_cast<int64_t>(fill) < TargetFrames() + blockFrames) return false;
    if (!mSeatPending) {
      mPrefill = false;
      ClearWindows();
      return true;
    }
    mSeating = true;
    mSeatLowest = INT64_MAX;
    mSeatTime = 0.0;
  }
  if (static_cast<int64_t>(fill) < blockFrames) {
    // The writer stopped while watched. A host that delivers in spurts may
    // never give a whole window: this start fills up again and goes out the
    // plain way, and the trim does the rest.
    mSeating = false;
    mSeatPending = false;
    return false;
  }
  // Each watched pull takes its block as a real one would, so the fill moves
  // as it will once the audio goes out.
  mSeatLowest = std::min(mSeatLowest, static_cast<int64_t>(fill) - blockFrames);
  mSeatTime += static_cast<double>(mBlockFrames) / mRate;
  if (mSeatTime < kWindowSeconds) {
    ring.SetReadPos(ring.ReadPos() + static_cast<uint64_t>(blockFrames));
    return false;
  }
  // Move the read position by what the lowest fill stood off the target:
  // forward drops the surplus, back re-reads frames that were let go (still
  // in the ring: the fill is far below its capacity).
  const int64_t shift = mSeatLowest - TargetFrames();
  const int64_t room = static_cast<int64_t>(ring.Capacity()) - 2 * blockFrames - static_cast<int64_t>(fill);
  const int64_t moved = std::clamp(shift, -std::max<int64_t>(room, 0), static_cast<int64_t>(fill) - blockFrames);
  ring.SetReadPos(ring.ReadPos() + static_cast<uint64_t>(moved));
  mSeating = false;
  mSeatPending = false;
  mPrefill = false;
  ClearWindows();
  return true;
}

void SendClock::Recover(AudioRing& ring, SendBlockSink& sink) {
  KeepOnlyTarget(ring);
  mDropouts += 1;
  SendSilence(sink);
}

// The smallest fill of each 0.5 s window is what the ring kept in reserve;
// the smallest of the last four (2 s) against the target steers the pull
// rate: more than the target pulls faster, less pulls slower. True when all
// four stand far above the target (by more than half of it, at least 20 ms):
// the ring holds a backlog rather than a drift.
bool SendClock::MeasureDrift(uint64_t fillAfter) {
  const double f = static_cast<double>(fillAfter) / mRate;
  mWindowMinimum = mWindowMinimum < 0.0 ? f : std::min(mWindowMinimum, f);
  mWindowTime += static_cast<double>(mBlockFrames) / mRate;
  if (mWindowTime < kWindowSeconds) return false;
  mWindowMinima[static_cast<size_t>(mWindowIndex)] = mWindowMinimum;
  mWindowIndex = (mWindowIndex + 1) % kWindows;
  mWindowMinimum = -1.0;
  mWindowTime = 0.0;
  double m = -1.0;
  int filled = 0;
  for (double minimum : mWindowMinima) {
    if (minimum < 0.0) continue;
    ++filled;
    if (m < 0.0 || minimum < m) m = minimum;
  }
  if (m < 0.0) return false;
  if (filled == kWindows && m - mLatency > std::max(mLatency * 0.5, 0.02)) return true;
  mTrim = std::clamp((m - mLatency) * 0.02, -kMaxTrim, kMaxTrim);
  return false;
}

}  // namespace osmivane::srt
