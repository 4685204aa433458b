/*
 * Delays audio through a ring of mFade frames, so a break can fade out frames not yet delivered.
 * Write and InsertGap both send frames through Emit into a planar block, which goes out when full
 * and at the end of each call.
 */
#include "transport/srt/decoded_audio_sink.h"

#include <algorithm>

namespace osmivane::srt {

void DecodedAudioSink::Setup(int channels, int fadeFrames) {
  mChannels = std::clamp(channels, 1, kMaxChannels);
  mFade = std::max(1, fadeFrames);
  mDelay.assign(static_cast<size_t>(mFade) * mChannels, 0.0f);
  mHeld = 0;
  mReadIndex = 0;
  // Starts with the fade-in finished: the first audio after Setup plays at full gain.
  mFadeIn = mFade;
  mFill = 0;
}

void DecodedAudioSink::Emit(const float* frame, float gain, PlanarBlockTarget& out) {
  for (int c = 0; c < mChannels; ++c) mBlock[c * kBlockFrames + mFill] = frame ? frame[c] * gain : 0.0f;
  if (++mFill == kBlockFrames) FlushBlock(out);
}

void DecodedAudioSink::Write(const float* in, size_t stride, int k, int frames, PlanarBlockTarget& out) {
  for (int i = 0; i < frames; ++i) {
    // The oldest frame leaves first, which frees the slot that the new frame takes.
    if (mHeld == mFade) {
      Emit(&mDelay[static_cast<size_t>(mReadIndex) * mChannels], 1.0f, out);
      mReadIndex = (mReadIndex + 1) % mFade;
      --mHeld;
    }
    float g = 1.0f;
    // Counting up first makes a 240-frame fade run from 1/240 to exactly 1.
    if (mFadeIn < mFade) g = static_cast<float>(++mFadeIn) / static_cast<float>(mFade);
    float* slot = &mDelay[static_cast<size_t>((mReadIndex + mHeld) % mFade) * mChannels];
    for (int c = 0; c < mChannels; ++c) {
      const int source = (k == 1 && c == 1) ? 0 : c;
      slot[c] = source < k ? g * in[source * stride + i] : 0.0f;
    }
    ++mHeld;
  }
  FlushBlock(out);
}

void DecodedAudioSink::InsertGap(int frames, PlanarBlockTarget& out) {
  const int h = mHeld;
  for (int k = 0; k < h; ++k) {
    // The last held frame reaches zero: four held frames get 0.75, 0.5, 0.25 and 0.
    const float gain = static_cast<float>(h - 1 - k) / static_cast<float>(std::max(h, 1));
    Emit(&mDelay[static_cast<size_t>(mReadIndex) * mChannels], gain, out);
    mReadIndex = (mReadIndex + 1) % mFade;
  }
  mHeld = 0;
  for (int i = 0; i < frames; ++i) Emit(nullptr, 0.0f, out);
  FlushBlock(out);
  mFadeIn = 0;
}

void DecodedAudioSink::FlushBlock(PlanarBlockTarget& out) {
  if (mFill > 0) out.FeedBlock(mBlock, kBlockFrames, mFill, mChannels);
  mFill = 0;
}

}  // namespace osmivane::srt
