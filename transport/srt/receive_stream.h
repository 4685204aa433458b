#pragma once
// ReceiveStream: turns the chosen track's PES payloads into float audio at
// the host's rate in the receive AudioRing. AAC access units (cut from ADTS
// frames) go through an AacDecoder, SMPTE 302M packets are unpacked here;
// everything passes the DecodedAudioSink (hold-back and fades) and the
// AdaptiveResampler, which follows the playout's trim.
//
// The stream also bridges gaps the demuxer reports: it fades out what it
// holds, inserts the missing time as silence (from the PTS distance, at most
// 1 s), counts a dropout and re-primes the AAC decoder.
//
// Threads: the SRT receiver's thread owns it for the thread's whole run and
// is the ring's only writer meanwhile. It reads the playout's host rate,
// reset counter and trim and adds to its dropout counter, all atomics.
// Nothing is allocated per unit in steady state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "transport/srt/codec/aac_decoder.h"
#include "transport/srt/codec/adts_frames.h"
#include "transport/srt/decoded_audio_sink.h"
#include "transport/srt/resample/adaptive_resampler.h"
#include "transport/srt/ts/ts_pes_sink.h"

namespace osmivane::srt {

class ReceiveStream final : public TsPesSink, private PlanarBlockTarget {
 public:
  static constexpr int kScratchFrames = 4096;
  static constexpr double kMaxGapSeconds = 1.0;
  static constexpr int kPrimeFrames = 1024;

  // The decoder factory, a seam for tests (MakeAacDecoder by default).
  using DecoderFactory = std::unique_ptr<AacDecoder> (*)(int objectType, int samplingIndex, int rate,
                                                         int channelConfiguration, std::string& reason);

  ReceiveStream(AudioRing& ring, PlayoutState& playout, DecoderFactory factory = nullptr);

  // A new source: decoder, backlog, rate and timing forgotten. The sink keeps
  // what it holds until the next unit sets it up again.
  void Reset();

  // TsPesSink
  void BridgeGap(int64_t pts) override;
  void TakePes(TsTrackKind kind, const uint8_t* payload, size_t size, int64_t pts) override;

  // One AAC access unit.
  void DecodeAac(const AdtsFrame& frame);
  // One SMPTE 302M packet.
  void DecodeSmpte302m(const uint8_t* payload, size_t size);
  // The decoder's output: the first two channels (a mono one doubled).
  void TakeAacOutput(const float* interleaved, int channels, int frames);

  // Audio entered the sink since the last call; clears the flag.
  bool TakeHasAudio();
  int Rate() const { return mRate; }
  int64_t ExpectedPts() const override { return mExpectedPts; }
  const std::string& DecoderError() const { return mDecoderError; }
  const DecodedAudioSink& Sink() const { return mSink; }

 private:
  void FeedBlock(const float* block, size_t stride, int frames, int channels) override;
  void SetUpSink(int rate, int channels, int fadeFrames);

  AudioRing& mRing;
  PlayoutState& mPlayout;
  DecoderFactory mFactory;
  std::vector<uint8_t> mAdtsBacklog;
  std::unique_ptr<AacDecoder> mDecoder;
  DecodedAudioSink mSink;
  AdaptiveResampler mResampler;
  alignas(32) std::array<float, 2 * kScratchFrames> mScratch{};
  std::vector<float> mPcm;
  int mRate = 0;
  int mChannelConfiguration = 0;
  int64_t mExpectedPts = -1;
  bool mHasAudio = false;
  bool mPrimeAfterGap = false;
  std::string mDecoderError;
  AdtsFrameHandler mOnFrame;
  AacPcmSink mTakeOutput;
  AacPcmSink mDiscard;
};

}  // namespace osmivane::srt
