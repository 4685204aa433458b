#pragma once
// DecodedAudioSink: the last stage of the received-audio decoding before the
// resampler. It holds the last L frames back (a delay line), so that when the
// stream breaks the audio already decoded can still be faded out; after a gap
// it fades the new audio in over L frames. What leaves the delay line is
// gathered into planar blocks of up to 512 frames and handed to a
// PlanarBlockTarget (the stream's resampler feed).
//
// One thread (the SRT receiver's). Setup allocates; Write, InsertGap and
// FlushBlock never do.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace osmivane::srt {

class PlanarBlockTarget {
 public:
  virtual ~PlanarBlockTarget() = default;
  // `frames` frames of `channels` planar channels (channel c of frame i at
  // block[c * stride + i]), valid only during the call.
  virtual void FeedBlock(const float* block, size_t stride, int frames, int channels) = 0;
};

class DecodedAudioSink {
 public:
  static constexpr int kMaxChannels = 8;
  static constexpr int kBlockFrames = 512;

  DecodedAudioSink() { Setup(2, 240); }

  // A new format: `channels` (1..8) kept, fade length `fadeFrames` (at
  // least 1); everything held is dropped.
  void Setup(int channels, int fadeFrames);

  // `frames` planar input frames of `inputChannels` (channel c of frame i at
  // in[c * stride + i]); a mono input is doubled onto a second channel. All
  // but the held frames reach `out` before this returns.
  void Write(const float* in, size_t stride, int inputChannels, int frames, PlanarBlockTarget& out);

  // Fades out what is held, adds `frames` of silence and fades in whatever
  // is written next.
  void InsertGap(int frames, PlanarBlockTarget& out);

  // The gathered block to `out`; the block is empty afterwards.
  void FlushBlock(PlanarBlockTarget& out);

  int Channels() const { return mChannels; }
  int FadeLength() const { return mFade; }
  int Held() const { return mHeld; }

 private:
  void Emit(const float* frame, float gain, PlanarBlockTarget& out);

  int mChannels = 2;
  int mFade = 240;
  std::vector<float> mDelay;  // mFade interleaved frames, a ring
  int mHeld = 0;
  int mReadIndex = 0;
  int mFadeIn = 240;  // mFade: no fade-in in progress
  float mBlock[kMaxChannels * kBlockFrames] = {};
  int mFill = 0;
};

}  // namespace osmivane::srt
