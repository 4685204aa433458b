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
//   block's samples, with a release fence between (BeginWrite), so a reader
//   that sees any overwritten sample also sees the writeEnd that warned of it
//   (after its own acquire fence, CopyOut).
// - writePos is published with release after the samples (CommitWrite), so a
//   reader that loads it with acquire sees every sample below it.
// - A copy is valid only when writeEnd - from <= capacity both before and after
//   the copy: then no block that overwrites the copied frames had started. A
//   copy that fails the second check is thrown away, so a torn frame never
//   reaches an output. Stale reads of writeEnd are harmless: they are smaller,
//   so they can only make the check pass for frames that were intact anyway
//   when the fence ordering above holds.
// - Samples are held two channels to a word: relaxed atomic 64-bit words
//   (channels 0-1, 2-3, 4-5, 6-7 of a frame), so a concurrent overwrite is a
//   well-defined (if useless) value rather than a data race, and the writer
//   and reader move a frame in four word stores or loads instead of eight.
//   A word is never torn; a frame still can be (its words from different
//   blocks), and the checks above catch that as before.
// - The writer skips storing zeros into a word that already holds 0 in every
//   frame of the ring (the channels a narrow block does not have, once the
//   ring has gone round without them). The reader then loads the same zeros
//   it would have loaded after the store, and fewer stores can only remove
//   overwrites, never add one, so the argument above is untouched.
//
// Positions only grow; they are never reduced modulo the capacity.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/arrival_log.h"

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
  // Stores n frames (n <= capacity) from position `first` on, inside the block
  // BeginWrite announced. Frame i's channel c is frames[i * stride + c] for
  // c < channels (channels <= stride); the channels from `channels` on are
  // stored as 0.
  void StoreFrames(uint64_t first, const float* frames, int stride, int channels, uint64_t n);
  // Stores one sample of frame `frame` (a position inside the announced
  // block), leaving the other channel of its word as it was: the word is
  // read back and written whole (its writer is its only writer). For writers
  // that go sample by sample; StoreFrames and StorePairs are the fast way.
  void Store(uint64_t frame, int channel, float value);
  // The same for a writer that holds its frames as channel pairs: pairs[p]
  // holds n x 2 floats, channels 2p and 2p + 1 of consecutive frames, for the
  // (channels + 1) / 2 pairs that have data (with an odd count, the last
  // pair's second floats are 0); the other pointers are not read.
  void StorePairs(uint64_t first, const std::array<const float*, kChannels / 2>& pairs, int channels, uint64_t n);
  // Publishes the block: writePos = end.
  void CommitWrite(uint64_t end) { mWritePos.store(end, std::memory_order_release); }

  // When each block arrived, for a reader that places arrivals between its
  // own reads (the receive playout). A writer that notes its blocks does so
  // before CommitWrite, with the block's first position.
  ArrivalLog& Arrivals() { return mArrivals; }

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
  // they were copied; out is then garbage and must be discarded. A reader that
  // needs only channels [firstChannel, firstChannel + channels) may copy just
  // those (with their neighbour in the same word); the other floats of out are
  // left as they were.
  bool CopyOut(uint64_t from, uint64_t n, float* out, int firstChannel = 0, int channels = kChannels) const;

  // True when frames [from, from + n) are still intact as far as the writer has
  // announced: the check made before and after a copy.
  bool Intact(uint64_t from, uint64_t n) const {
    return mWriteEnd.load(std::memory_order_relaxed) - from <= mCapacity && n <= mCapacity;
  }

  // Reads one sample; for readers that copy sample by sample between the two
  // Intact checks (with an acquire fence before the second one).
  float Load(uint64_t frame, int channel) const;

 private:
  static constexpr int kWordsPerFrame = kChannels / 2;
  using Word = uint64_t;

  // Both Store functions: the data words from `source`, the others as 0
  // unless they are known to hold 0 already.
  template <class Source>
  void StoreBlock(uint64_t first, int channels, uint64_t n, const Source& source);
  // Stores 0 into word `word` of n consecutive slots from `slot` on.
  void StoreZeros(uint64_t slot, int word, uint64_t n);

  const uint64_t mCapacity;
  const uint64_t mMask;
  std::unique_ptr<std::atomic<Word>[]> mWords;  // frame f, channel pair p: word (f & mask) * 4 + p
  alignas(64) std::atomic<uint64_t> mWritePos{0};
  std::atomic<uint64_t> mWriteEnd{0};
  // Writer only: which words may hold something else than 0 somewhere in the
  // ring. A word is known zero when it never held data, or when zeros were
  // stored into it over a whole lap of consecutive frames since it last did.
  // Writers that take turns (the two receivers) hand these on through the
  // stop and join that separates them.
  static constexpr uint64_t kNoRun = ~uint64_t{0};
  uint64_t mStoredEnd = 0;  // end of the last block stored; kNoRun after a Store
  std::array<bool, kWordsPerFrame> mMayHoldData{};
  std::array<uint64_t, kWordsPerFrame> mZerosSince{};  // start of the word's run of zeros
  alignas(64) std::atomic<uint64_t> mReadPos{0};
  ArrivalLog mArrivals;
};

}  // namespace osmivane
