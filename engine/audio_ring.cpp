#include "engine/audio_ring.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace osmivane {
namespace {

// Two floats as one word and back, laid out as they are in memory, so that a
// word loaded straight from two neighbouring floats means the same.
uint64_t PackPair(float first, float second) {
  const float pair[2] = {first, second};
  uint64_t word;
  std::memcpy(&word, pair, sizeof word);
  return word;
}

uint64_t LoadPair(const float* pair) {
  uint64_t word;
  std::memcpy(&word, pair, sizeof word);
  return word;
}

}  // namespace

AudioRing::AudioRing(uint64_t capacity)
    : mCapacity(capacity),
      mMask(capacity - 1),
      mWords(new std::atomic<Word>[capacity * kWordsPerFrame]()) {
  assert(capacity > 0 && (capacity & (capacity - 1)) == 0);
}

uint64_t AudioRing::BeginWrite(uint64_t n) {
  const uint64_t w = mWritePos.load(std::memory_order_relaxed);
  mWriteEnd.store(w + n, std::memory_order_relaxed);
  // Orders writeEnd before every sample store of the block (the reader's
  // acquire fence in CopyOut pairs with it).
  std::atomic_thread_fence(std::memory_order_release);
  return w;
}

namespace {

// Where the words of a block come from: 8-channel (or narrower) interleaved
// frames, or one run of channel pairs per word.
struct InterleavedFrames {
  static constexpr bool kPadded = false;  // an odd last channel has no neighbour in memory
  const float* frames;
  size_t stride;
  uint64_t Word(uint64_t i, int p) const { return LoadPair(frames + i * stride + 2 * p); }
  uint64_t LoneChannel(uint64_t i, int p) const { return PackPair(frames[i * stride + 2 * p], 0.0f); }
  InterleavedFrames From(uint64_t i) const { return {frames + i * stride, stride}; }
};

struct PairRuns {
  static constexpr bool kPadded = true;  // an odd last channel comes with its 0
  std::array<const float*, AudioRing::kChannels / 2> pairs;
  uint64_t Word(uint64_t i, int p) const { return LoadPair(pairs[static_cast<size_t>(p)] + 2 * i); }
  uint64_t LoneChannel(uint64_t i, int p) const { return Word(i, p); }
  PairRuns From(uint64_t i) const {
    PairRuns rest = *this;
    for (const float*& run : rest.pairs) run = run == nullptr ? nullptr : run + 2 * i;
    return rest;
  }
};

// Frame by frame, the frame's data words one after the other, so that the
// stores fill the ring's cache lines in order. kWords and kLoneChannel are
// fixed at compile time, so each frame is straight stores.
// The source comes by value, so that its pointers stay in registers across
// the atomic stores (which the compiler treats as touching any memory).
template <int kWords, bool kLoneChannel, class Source>
void StoreWords(std::atomic<uint64_t>* dst, const Source source, uint64_t n) {
  constexpr int kWordsPerFrame = AudioRing::kChannels / 2;
  for (uint64_t i = 0; i < n; ++i) {
    std::atomic<uint64_t>* words = dst + i * kWordsPerFrame;
    // Written out: the compiler does not unroll a loop of atomic stores.
    if constexpr (kWords > 0) words[0].store(source.Word(i, 0), std::memory_order_relaxed);
    if constexpr (kWords > 1) words[1].store(source.Word(i, 1), std::memory_order_relaxed);
    if constexpr (kWords > 2) words[2].store(source.Word(i, 2), std::memory_order_relaxed);
    if constexpr (kWords > 3) words[3].store(source.Word(i, 3), std::memory_order_relaxed);
    if constexpr (kLoneChannel) words[kWords].store(source.LoneChannel(i, kWords), std::memory_order_relaxed);
  }
}

// The words that hold channels [0, channels) of n consecutive slots.
template <class Source>
void StoreDataWords(std::atomic<uint64_t>* dst, const Source& source, int channels, uint64_t n) {
  constexpr bool kPadded = Source::kPadded;
  switch (channels) {
    case 1: StoreWords<kPadded ? 1 : 0, !kPadded>(dst, source, n); break;
    case 2: StoreWords<1, false>(dst, source, n); break;
    case 3: StoreWords<kPadded ? 2 : 1, !kPadded>(dst, source, n); break;
    case 4: StoreWords<2, false>(dst, source, n); break;
    case 5: StoreWords<kPadded ? 3 : 2, !kPadded>(dst, source, n); break;
    case 6: StoreWords<3, false>(dst, source, n); break;
    case 7: StoreWords<kPadded ? 4 : 3, !kPadded>(dst, source, n); break;
    case 8: StoreWords<4, false>(dst, source, n); break;
    default: break;
  }
}

}  // namespace

void AudioRing::StoreZeros(uint64_t slot, int word, uint64_t n) {
  std::atomic<Word>* dst = mWords.get() + slot * kWordsPerFrame + word;
  for (uint64_t i = 0; i < n; ++i) dst[i * kWordsPerFrame].store(0, std::memory_order_relaxed);
}

template <class Source>
void AudioRing::StoreBlock(uint64_t first, int channels, uint64_t n, const Source& source) {
  const int ch = std::clamp(channels, 0, kChannels);
  const int dataWords = (ch + 1) / 2;
  // The block lies in at most two runs of consecutive slots.
  const uint64_t slot = first & mMask;
  const uint64_t head = std::min(n, mCapacity - slot);
  StoreDataWords(mWords.get() + slot * kWordsPerFrame, source, ch, head);
  if (head < n) StoreDataWords(mWords.get(), source.From(head), ch, n - head);

  // A gap or a rewrite breaks every run of zeros: count them afresh from here.
  if (first != mStoredEnd) mZerosSince.fill(first);
  for (int p = 0; p < kWordsPerFrame; ++p) {
    const size_t w = static_cast<size_t>(p);
    if (p < dataWords) {
      mMayHoldData[w] = true;
      mZerosSince[w] = first + n;
    } else if (mMayHoldData[w]) {
      StoreZeros(slot, p, head);
      if (head < n) StoreZeros(0, p, n - head);
      // Zeros over a whole lap of consecutive frames reached every slot.
      if (first + n - mZerosSince[w] >= mCapacity) mMayHoldData[w] = false;
    }
  }
  mStoredEnd = first + n;
}

void AudioRing::StoreFrames(uint64_t first, const float* frames, int stride, int channels, uint64_t n) {
  StoreBlock(first, channels, n, InterleavedFrames{frames, static_cast<size_t>(stride)});
}

void AudioRing::StorePairs(uint64_t first, const std::array<const float*, kChannels / 2>& pairs, int channels,
                           uint64_t n) {
  StoreBlock(first, channels, n, PairRuns{pairs});
}

void AudioRing::WriteFrames(const float* interleaved, int channels, uint64_t n) {
  const int ch = std::clamp(channels, 0, kChannels);
  const uint64_t w = BeginWrite(n);
  StoreFrames(w, interleaved, std::max(channels, 1), ch, n);
  CommitWrite(w + n);
}

namespace {

// n frames' words [0, kWords) from consecutive slots into 8-channel frames,
// frame by frame; src and out start at the first word wanted.
template <int kWords>
void LoadWords(const std::atomic<uint64_t>* src, float* out, uint64_t n) {
  constexpr int kWordsPerFrame = AudioRing::kChannels / 2;
  for (uint64_t i = 0; i < n; ++i) {
    const std::atomic<uint64_t>* words = src + i * kWordsPerFrame;
    float* frame = out + i * AudioRing::kChannels;
    for (int p = 0; p < kWords; ++p) {
      const uint64_t word = words[p].load(std::memory_order_relaxed);
      std::memcpy(frame + 2 * p, &word, sizeof word);
    }
  }
}

void LoadWords(const std::atomic<uint64_t>* src, float* out, int words, uint64_t n) {
  switch (words) {
    case 1: LoadWords<1>(src, out, n); break;
    case 2: LoadWords<2>(src, out, n); break;
    case 3: LoadWords<3>(src, out, n); break;
    case 4: LoadWords<4>(src, out, n); break;
    default: break;
  }
}

}  // namespace

bool AudioRing::CopyOut(uint64_t from, uint64_t n, float* out, int firstChannel, int channels) const {
  if (!Intact(from, n)) return false;
  const int begin = std::clamp(firstChannel, 0, kChannels);
  const int end = std::clamp(firstChannel + std::max(channels, 0), begin, kChannels);
  const int lo = begin / 2;
  const int words = end > begin ? (end + 1) / 2 - lo : 0;
  // The frames lie in at most two runs of consecutive slots.
  const uint64_t slot = from & mMask;
  const uint64_t head = std::min(n, mCapacity - slot);
  LoadWords(mWords.get() + slot * kWordsPerFrame + lo, out + 2 * lo, words, head);
  if (head < n) LoadWords(mWords.get() + lo, out + head * kChannels + 2 * lo, words, n - head);
  // Orders the sample loads before the second look at writeEnd (pairs with
  // the writer's release fence in BeginWrite).
  std::atomic_thread_fence(std::memory_order_acquire);
  return Intact(from, n);
}

void AudioRing::Store(uint64_t frame, int channel, float value) {
  std::atomic<Word>& word = mWords[(frame & mMask) * kWordsPerFrame + static_cast<uint64_t>(channel / 2)];
  float pair[2];
  const Word old = word.load(std::memory_order_relaxed);
  std::memcpy(pair, &old, sizeof old);
  pair[channel & 1] = value;
  word.store(LoadPair(pair), std::memory_order_relaxed);
  // The word holds data again; every run of zeros starts afresh with the
  // next block stored.
  mMayHoldData[static_cast<size_t>(channel / 2)] = true;
  mStoredEnd = kNoRun;
}

float AudioRing::Load(uint64_t frame, int channel) const {
  const Word word = mWords[(frame & mMask) * kWordsPerFrame + static_cast<uint64_t>(channel / 2)].load(
      std::memory_order_relaxed);
  float pair[2];
  std::memcpy(pair, &word, sizeof word);
  return pair[channel & 1];
}

}  // namespace osmivane
