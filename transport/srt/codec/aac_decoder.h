#pragma once
// AacDecoder: raw AAC access units (cut out of ADTS frames) to interleaved
// float PCM, for the received-audio decoding. Made only by MakeAacDecoder,
// which gives no object and the user's text when the stream cannot be decoded
// here.
//
// A decoder is made, used and destroyed on one thread (the receiver's).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/aac/aac_transform.h"

namespace osmivane::srt {

// Called once per decoded block with (interleaved samples, channel count,
// frame count); the samples are valid only during the call.
using AacPcmSink = std::function<void(const float* data, int channels, int frames)>;

class AacDecoder {
 public:
  virtual ~AacDecoder() = default;
  // Decodes one raw access unit and calls `sink` for every block it yields.
  // Gives 0, or a negative code when the unit was not taken (an empty unit is
  // never passed on; a corrupt one yields nothing). Decoding goes on either way.
  virtual int Decode(const uint8_t* unit, size_t size, const AacPcmSink& sink) = 0;
  // Discards everything the decoder holds (after a gap in the stream).
  virtual void Flush() = 0;
};

// The fields of an ADTS header: object type (profile + 1), sampling-frequency
// index, the rate it stands for, channel configuration (1..7; 7 means 8
// channels).
std::unique_ptr<AacDecoder> MakeAacDecoder(int objectType, int samplingIndex, int rate,
                                           int channelConfiguration, std::string& reason);

// Test seam: the same with one failure of the platform forced.
std::unique_ptr<AacDecoder> MakeAacDecoder(int objectType, int samplingIndex, int rate,
                                           int channelConfiguration, std::string& reason,
                                           platform::AacFault fault);

}  // namespace osmivane::srt
