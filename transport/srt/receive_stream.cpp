/*
 * Decodes one track's payloads and passes the audio on for resampling. TakePes notes the PTS, then
 * either splits ADTS frames, which come back through DecodeAac and TakeAacOutput, or unpacks a
 * 302M packet directly. Both paths write to the sink, which gets this object as the target for its
 * blocks, and FeedBlock passes those to the resampler at the current rate. Each decoded unit moves
 * the expected PTS on, so that BridgeGap can measure what was lost.
 */
#include "transport/srt/receive_stream.h"

#include <algorithm>
#include <cmath>

#include "transport/srt/codec/smpte302m.h"
#include "transport/srt/track_description.h"
#include "transport/srt/ts/ts_constants.h"

namespace osmivane::srt {
namespace {

constexpr int64_t kPtsModulus = int64_t{1} << 33;
constexpr int kPcmRate = 48000;
constexpr int kPcmFadeFrames = 240;
constexpr double kAacFadeSeconds = 0.005;

}  // namespace

// The callbacks capture this, so the object must stay where it was built.
ReceiveStream::ReceiveStream(AudioRing& ring, PlayoutState& playout, DecoderFactory factory)
    : mRing(ring),
      mPlayout(playout),
      mFactory(factory ? factory : static_cast<DecoderFactory>(&MakeAacDecoder)),
      mOnFrame([this](const AdtsFrame& f) { DecodeAac(f); }),
      mTakeOutput([this](const float* d, int c, int n) { TakeAacOutput(d, c, n); }),
      mDiscard([](const float*, int, int) {}) {
  mAdtsBacklog.reserve(kAdtsBacklogLimit + 2048);
}

void ReceiveStream::Reset() {
  mAdtsBacklog.clear();
  mDecoder.reset();
  mResampler.Unconfigure();
  // Rate 0 matches no unit, so the next one sets up the sink again.
  mRate = 0;
  mChannelConfiguration = 0;
  mExpectedPts = -1;
  mHasAudio = false;
  mPrimeAfterGap = false;
  mDecoderError.clear();
}

bool ReceiveStream::TakeHasAudio() {
  const bool had = mHasAudio;
  mHasAudio = false;
  return had;
}

void ReceiveStream::BridgeGap(int64_t pts) {
  // A frame cut off by the gap cannot be joined to the bytes after it.
  mAdtsBacklog.clear();
  if (mDecoder) mDecoder->Flush();
  // Nothing has been set up yet: there is no rate to turn time into frames, and no dropout is
  // counted.
  if (mRate <= 0) return;
  int frames = 0;
  if (pts >= 0 && mExpectedPts >= 0) {
    // Modulo 2^33: a wrapped PTS gives a short gap, one that went back a huge one.
    const int64_t ticks = ((pts - mExpectedPts) % kPtsModulus + kPtsModulus) % kPtsModulus;
    const double gap = static_cast<double>(ticks) / static_cast<double>(kTsClockHz);
    // Half a second at 48000 gives 24000 frames. A longer gap or an unknown PTS inserts 0 frames
    // but still counts as a dropout.
    if (gap <= kMaxGapSeconds) frames = static_cast<int>(std::lround(mRate * gap));
  }
  mSink.InsertGap(frames, *this);
  mPlayout.dropouts.fetch_add(1, std::memory_order_relaxed);
  mPrimeAfterGap = true;
}

void ReceiveStream::TakePes(TsTrackKind kind, const uint8_t* payload, size_t size, int64_t pts) {
  // A payload without a PTS leaves the running estimate in force.
  if (pts >= 0) mExpectedPts = pts;
  if (kind == kTrackAac) {
    SplitAdtsFrames(mAdtsBacklog, payload, size, mOnFrame);
  } else if (kind == kTrackPcm) {
    DecodeSmpte302m(payload, size);
  }
}

void ReceiveStream::SetUpSink(int rate, int channels, int fadeFrames) {
  mRate = rate;
  mSink.Setup(channels, fadeFrames);
  mResampler.Unconfigure();
}

void ReceiveStream::DecodeAac(const AdtsFrame& frame) {
  // After a failure, frames are dropped until Reset clears the error, so the factory is not called
  // again for each one.
  if (!mDecoderError.empty()) return;
  if (!mDecoder || frame.rate != mRate || frame.channelConfiguration != mChannelConfiguration) {
    // The rate comes from the network and sizes the resampler's filter:
    // refuse what it cannot play before anything is made for it.
    if (!AdaptiveResampler::IsPlayableSourceRate(frame.rate)) {
      mDecoder.reset();
      mDecoderError = "AAC at " + RateText(frame.rate) + " cannot be played.";
      return;
    }
    std::string reason;
    std::unique_ptr<AacDecoder> made =
        mFactory(frame.objectType, frame.samplingIndex, frame.rate, frame.channelConfiguration, reason);
    mDecoder = std::move(made);
    mChannelConfiguration = frame.channelConfiguration;
    if (!mDecoder) {
      mDecoderError = reason;
      return;
    }
    mDecoderError.clear();
    // TakeAacOutput always writes two channels, so a new channel configuration at the same rate
    // leaves the sink as it is.
    if (frame.rate != mRate || mSink.Channels() != 2) {
      SetUpSink(frame.rate, 2, static_cast<int>(frame.rate * kAacFadeSeconds));
    }
  }
  if (mPrimeAfterGap) {
    // Decoded so that the decoder has its history again, but not played.
    mPrimeAfterGap = false;
    mDecoder->Decode(frame.payload, frame.size, mDiscard);
    // Silence takes the place of the discarded unit.
    mSink.InsertGap(kPrimeFrames, *this);
  } else {
    mDecoder->Decode(frame.payload, frame.size, mTakeOutput);
  }
  // 92160000 is 1024 frames times 90000 ticks: 1920 ticks per unit at 48000.
  if (mExpectedPts >= 0) mExpectedPts = (mExpectedPts + 92160000 / mRate) % kPtsModulus;
}

void ReceiveStream::TakeAacOutput(const float* data, int c, int frames) {
  if (c < 1 || frames < 1) return;
  const int n = std::min(frames, kScratchFrames);
  float* left = mScratch.data();
  float* right = mScratch.data() + kScratchFrames;
  for (int i = 0; i < n; ++i) {
    left[i] = data[static_cast<size_t>(i) * c];
    right[i] = data[static_cast<size_t>(i) * c + (c > 1 ? 1 : 0)];
  }
  mSink.Write(mScratch.data(), kScratchFrames, 2, n, *this);
  mHasAudio = true;
}

void ReceiveStream::DecodeSmpte302m(const uint8_t* p, size_t n) {
  Smpte302mHeader h;
  if (!ReadSmpte302mHeader(p, n, h) || h.frames == 0) return;
  if (mRate != kPcmRate || mSink.Channels() != h.channels) SetUpSink(kPcmRate, h.channels, kPcmFadeFrames);
  mPcm.resize(static_cast<size_t>(h.frames) * h.channels);
  const int m = UnpackSmpte302m(p, n, mPcm.data(), static_cast<size_t>(h.frames));
  // The planes lie h.frames apart even when fewer frames were unpacked, so the stride is not m.
  mSink.Write(mPcm.data(), static_cast<size_t>(h.frames), h.channels, m, *this);
  mHasAudio = true;
  // 240 frames advance the PTS by 450 ticks; the product is taken in 64 bits because it can
  // outgrow an int.
  if (mExpectedPts >= 0) mExpectedPts = (mExpectedPts + int64_t{m} * 90000 / kPcmRate) % kPtsModulus;
}

void ReceiveStream::FeedBlock(const float* block, size_t stride, int frames, int channels) {
  mResampler.Feed(block, stride, frames, mRate, channels, mPlayout, mRing);
}

}  // namespace osmivane::srt
