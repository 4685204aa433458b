#pragma once
// AacDecodeTransform: AAC decoder from raw access units (no ADTS header) to
// interleaved float PCM.
//
// Opened from the fields of an AudioSpecificConfig (object type, sampling-
// frequency index, channel configuration). Every decoded frame is interleaved
// by its own channel count, so a stream that changes its layout mid-way is
// followed. An empty unit is refused before it reaches the codec, which would
// take it for the end of the stream and fall silent.
//
// One thread makes, uses and destroys an object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/aac/aac_transform.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace osmivane::platform {

// The two bytes of an AudioSpecificConfig, most significant first: object type
// in bits 15..11, sampling-frequency index in bits 10..7, channel
// configuration in bits 6..3.
uint16_t AudioSpecificConfig(int objectType, int samplingIndex, int channelConfiguration);

class AacDecodeTransform {
 public:
  // `channels` is only for the refusal text (the count the stream announces).
  static std::unique_ptr<AacDecodeTransform> Open(int objectType, int samplingIndex, int rate,
                                                  int channelConfiguration, int channels,
                                                  std::string& reason,
                                                  AacFault fault = AacFault::kNone);
  ~AacDecodeTransform();
  AacDecodeTransform(const AacDecodeTransform&) = delete;
  AacDecodeTransform& operator=(const AacDecodeTransform&) = delete;

  // Feeds one access unit. kAacInvalidInput for an empty unit, kAacRefused
  // when the codec rejects it (corrupt data), kAacOk otherwise.
  int ProcessInput(const uint8_t* unit, size_t size);

  // kAacOk with the next decoded block (valid until the next call), or
  // kAacNeedMoreInput, or a failure.
  int ProcessOutput(const float*& interleaved, int& channels, int& frames);

  // Discards everything the codec holds.
  void Flush();

 private:
  AacDecodeTransform() = default;

  AVCodecContext* mContext = nullptr;
  AVFrame* mFrame = nullptr;
  AVPacket* mPacket = nullptr;
  std::vector<float> mInterleaved;
};

}  // namespace osmivane::platform
