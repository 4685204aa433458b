#pragma once
// AudioRing: the only road audio takes between the host's audio thread and the
// transport threads.
//
// Exactly one writer and one reader, no lock, and the writer never waits: it
// overwrites old frames and the reader finds out that it was lapped.
//
// Ordering argument:
// - The writer owns writePos and writeEnd; the reader owns readPos. Neither
//   ever stores the other's position (a writer never even reads readPos).
// - writeEnd announces the block about to be written. It is stored before the
//   block's samples, with a release fence between, so a reader that sees any
//   overwritten sample also sees the writeEnd that warned of it (after its own
//   acquire fence).
// - writePos is published with release after the samples, so a reader that
//   loads it with acquire sees every sample below it.
// - A copy is valid only when writeEnd - from <= capacity both before and after
//   the copy: then no block that overwrites the copied frames had started. A
//   copy that fails the second check is thrown away, so a torn frame never
//   reaches an output. Stale reads of writeEnd are harmless: they are smaller,
//   so they can only make the check pass for frames that were intact anyway
//   when the fence ordering above holds.
// - Samples are relaxed atomic 32-bit words, so a concurrent overwrite is a
//   well-defined (if useless) value rather than a data race.
//
// Positions only grow; they are never reduced modulo the capacity.

#include <atomic>
#include <cstdint>
#include <memory>

namespace osmivane {

class AudioRing {
 public:
  static constexpr int kChannels = 8;
  static constexpr uint64_t kDefaultCapacity = 262144;

  // Allocates capacity x 8 zeroed floats. capacity must be a power of two.
  // UI or transport thread only: allocates.
  explicit AudioRing(uint64_t capacity = kDefaultCapacity);

  AudioRing(const AudioRing&) = delete;
  AudioRing& operator=(const AudioRing&) = delete;

  uint64_t Capacity() const { return mCapacity; }

  // ---- writer side (one thread at a time). Never allocates, never blocks.

  // Announces a block of n frames: stores writeEnd = writePos + n and fences.
  // Returns the block's first frame position.
  uint64_t BeginWrite(uint64_t n);
  // Stores one sample of frame `frame` (a position from BeginWrite's block).
  void Store(uint64_t frame, int channel, float value) {
    mData[Index(frame, channel)].store(value, std::memory_order_relaxed);
  }
  // Publishes the block: writePos = end.
  void CommitWrite(uint64_t end) { mWritePos.store(end, std::memory_order_release); }

  // All three steps for n interleaved frames of `channels` channels; the
  // channels the writer does not have are written as 0.
  void WriteFrames(const float* interleaved, int channels, uint64_t n);

  // ---- reader side (one thread). Never allocates, never blocks.

  uint64_t WritePos() const { return mWritePos.load(std::memory_order_acquire); }
  uint64_t ReadPos() const { return mReadPos.load(std::memory_order_relaxed); }
  // Frames the writer has published beyond readPos; above Capacity() means the
  // reader was lapped and must move readPos forward before reading.
  uint64_t Fill() const { return WritePos() - ReadPos(); }
  void SetReadPos(uint64_t pos) { mReadPos.store(pos, std::memory_order_release); }

  // Copies n frames from position `from` into out (n x 8 interleaved floats).
  // Returns false when the writer had started overwriting them before or while
  // they were copied; out is then garbage and must be discarded.
  bool CopyOut(uint64_t from, uint64_t n, float* out) const;

  // True when frames [from, from + n) are still intact as far as the writer has
  // announced: the check made before and after a copy.
  bool Intact(uint64_t from, uint64_t n) const {
    return mWriteEnd.load(std::memory_order_relaxed) - from <= mCapacity && n <= mCapacity;
  }

  // Reads one sample; for readers that copy sample by sample between the two
  // Intact checks (with an acquire fence before the second one).
  float Load(uint64_t frame, int channel) const {
    return mData[Index(frame, channel)].load(std::memory_order_relaxed);
  }

 private:
  uint64_t Index(uint64_t frame, int channel) const {
    return (frame & mMask) * kChannels + static_cast<uint64_t>(channel);
  }

  const uint64_t mCapacity;
  const uint64_t mMask;
  std::unique_ptr<std::atomic<float>[]> mData;
  alignas(64) std::atomic<uint64_t> mWritePos{0};
  std::atomic<uint64_t> mWriteEnd{0};
  alignas(64) std::atomic<uint64_t> mReadPos{0};
};

}  // namespace osmivane
