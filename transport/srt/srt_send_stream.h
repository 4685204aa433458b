#pragma once
// SrtSendStream: the sender thread's working state from resampled audio to SRT
// messages: the rational resampler, the AAC encoder or the SMPTE 302M block,
// the muxer, the PES buffer and the datagram being filled.
//
// One per run of the sender thread; every member is touched by that thread
// only. Configure allocates; WriteBlock allocates nothing in steady state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/srt/codec/aac_encoder.h"
#include "transport/srt/resample/rational_resampler.h"
#include "transport/srt/srt_stream_format.h"
#include "transport/srt/ts/ts_constants.h"
#include "transport/srt/ts/ts_message_sink.h"
#include "transport/srt/ts/ts_muxer.h"

namespace osmivane::srt {

struct SrtSendStream {
  static constexpr int kMaxChannels = 8;
  static constexpr size_t kEncoderInputReserve = 8192;

  SrtSendStream();

  // Applies a new format for audio arriving at `inputRate` Hz: the resampler,
  // and for AAC a new encoder. False with `reason` set when the stream cannot
  // be made (a rate the resampler refuses, or no encoder).
  bool Configure(const SrtStreamFormat& format, int inputRate, std::string& reason);

  // Starts a new connection's stream: tables, counters, sample time and the
  // datagram from the beginning, a fresh AAC encoder. The resampler's history
  // and the 302M frame counter run on.
  void Begin();

  // One block of `frames` planar frames at the input rate (channel c of frame
  // f at block[c * stride + f]; channels beyond the format's are ignored):
  // resampled, encoded, muxed; every datagram goes to `sink` before it
  // returns, the last one with whatever whole packets the block left.
  void WriteBlock(const float* block, size_t stride, int frames, TsMessageSink& sink);

  // Sample time of the next access unit, in 90 kHz ticks.
  uint64_t SampleTime() const { return outputSampleCount * kTsClockHz / format.outputRate; }

  SrtStreamFormat format;
  RationalResampler resampler;
  std::unique_ptr<AacEncoder> encoder;
  int smpte302mCounter = 0;  // 0..191, runs on for the thread's whole life
  TsMuxer muxer;
  std::vector<float> encoderInput;                            // interleaved
  std::array<float, kMaxChannels * kPcmBlockFrames> pcmBlock{};  // planar, stride 480
  int pcmFrameCount = 0;
  std::vector<uint8_t> pesBuffer;
  std::array<uint8_t, kSrtPayloadSize> datagram{};
  size_t datagramFill = 0;
  uint64_t outputSampleCount = 0;
};

}  // namespace osmivane::srt
