#include "engine/audio_ring.h"

#include <cassert>

namespace osmivane {

AudioRing::AudioRing(uint64_t capacity)
    : mCapacity(capacity),
      mMask(capacity - 1),
      mData(new std::atomic<float>[capacity * kChannels]()) {
  assert(capacity > 0 && (capacity & (capacity - 1)) == 0);
}

uint64_t AudioRing::BeginWrite(uint64_t n) {
  const uint64_t w = mWritePos.load(std::memory_order_relaxed);
  mWriteEnd.store(w + n, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  return w;
}

void AudioRing::WriteFrames(const float* interleaved, int channels, uint64_t n) {
  const int ch = channels < 0 ? 0 : (channels > kChannels ? kChannels : channels);
  const uint64_t w = BeginWrite(n);
  for (uint64_t i = 0; i < n; ++i) {
    const float* frame = interleaved + i * static_cast<uint64_t>(channels);
    for (int c = 0; c < kChannels; ++c) {
      Store(w + i, c, c < ch ? frame[c] : 0.0f);
    }
  }
  CommitWrite(w + n);
}

bool AudioRing::CopyOut(uint64_t from, uint64_t n, float* out) const {
  if (!Intact(from, n)) return false;
  for (uint64_t i = 0; i < n; ++i) {
    for (int c = 0; c < kChannels; ++c) {
      out[i * kChannels + static_cast<uint64_t>(c)] = Load(from + i, c);
    }
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  return Intact(from, n);
}

}  // namespace osmivane
