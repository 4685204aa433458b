#pragma once
// AacEncoder: AAC-LC from interleaved float PCM to raw access units (no ADTS
// header), for the SRT sender. Made only by MakeAacEncoder, which gives no
// object and the user's text when the platform has no usable encoder.
//
// An encoder is made, used and destroyed on one thread (the sender's).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/aac/aac_transform.h"

namespace osmivane::srt {

// Called once per access unit; the bytes are valid only during the call.
using AacFrameSink = std::function<void(const uint8_t* data, size_t size)>;

class AacEncoder {
 public:
  virtual ~AacEncoder() = default;
  // Feeds `frames` interleaved frames (any count per call) and calls `sink`
  // for every access unit that is ready. Input is collected into 1024-frame
  // units and the codec holds its priming back, so early calls may give none.
  // Non-finite samples are encoded as 0. A count below 1 does nothing.
  virtual void Encode(const float* interleaved, int frames, const AacFrameSink& sink) = 0;
};

// `rate` in Hz (the sender passes 44100 or 48000), `channels` 1 or 2 (up to 8
// open), `kbps` the bitrate (96..192 from the sender).
std::unique_ptr<AacEncoder> MakeAacEncoder(int rate, int channels, int kbps, std::string& reason);

// Test seam: the same with one failure of the platform forced.
std::unique_ptr<AacEncoder> MakeAacEncoder(int rate, int channels, int kbps, std::string& reason,
                                           platform::AacFault fault);

}  // namespace osmivane::srt
