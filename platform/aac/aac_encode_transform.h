#pragma once
// AacEncodeTransform: AAC-LC encoder from interleaved float PCM to raw access
// units (no ADTS header), one unit per 1024 input frames.
//
// Input is gathered into the codec's 1024-frame units; a unit is handed to the
// codec as soon as it is full. The codec holds back its priming (1024 frames),
// so the first access unit leaves after 2048 input frames. Non-finite samples
// become 0 and samples are limited to -1..1 before they reach the codec.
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

class AacEncodeTransform {
 public:
  static constexpr int kUnitFrames = 1024;

  // Opens the encoder for `rate` Hz, `channels` (1..8) and `kbps`. Gives none
  // and sets `reason` to the user's text when the codec cannot be had.
  static std::unique_ptr<AacEncodeTransform> Open(int rate, int channels, int kbps,
                                                  std::string& reason,
                                                  AacFault fault = AacFault::kNone);
  ~AacEncodeTransform();
  AacEncodeTransform(const AacEncodeTransform&) = delete;
  AacEncodeTransform& operator=(const AacEncodeTransform&) = delete;

  // Takes up to `frames` interleaved frames, at most to the end of the unit
  // being filled; returns how many it took (0 while a full unit waits for the
  // codec: call ProcessOutput first).
  int ProcessInput(const float* interleaved, int frames);

  // kAacOk with `unit` pointing at the next access unit (valid until the next
  // call), or kAacNeedMoreInput when none is ready, or a failure.
  int ProcessOutput(const uint8_t*& unit, size_t& size);

  int Channels() const { return mChannels; }

 private:
  AacEncodeTransform() = default;
  int SubmitUnit();

  AVCodecContext* mContext = nullptr;
  AVFrame* mFrame = nullptr;    // the unit being filled (planar float)
  AVPacket* mPacket = nullptr;  // the last access unit taken from the codec
  int mChannels = 0;
  int mFill = 0;                // frames in the unit being filled
  int64_t mNextPts = 0;         // in samples
};

}  // namespace osmivane::platform
