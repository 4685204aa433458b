/*
 * Wraps the platform's AAC encoder transform as an AacEncoder. Encode alternates between feeding
 * frames and draining finished units, until the input is used up or neither step makes progress.
 * Input that does not complete a unit stays in the transform for the next call.
 */
#include "transport/srt/codec/aac_encoder.h"

#include "platform/aac/aac_encode_transform.h"

namespace osmivane::srt {
namespace {

class PlatformAacEncoder final : public AacEncoder {
 public:
  explicit PlatformAacEncoder(std::unique_ptr<platform::AacEncodeTransform> t)
      : mTransform(std::move(t)) {}

  void Encode(const float* interleaved, int frames, const AacFrameSink& sink) override {
    if (frames < 1 || !interleaved) return;
    const int channels = mTransform->Channels();
    while (frames > 0) {
      const int taken = mTransform->ProcessInput(interleaved, frames);
      // ProcessInput may take fewer frames than offered. The pointer moves in samples, not frames:
      // 1024 stereo frames advance it by 2048 floats.
      interleaved += static_cast<ptrdiff_t>(taken) * channels;
      frames -= taken;
      // Drain after every unit so the codec never refuses the next one.
      if (!DrainOutput(sink) && taken == 0) return;  // the codec is stuck: lose the rest
    }
  }

 private:
  // True when at least one access unit came out.
  bool DrainOutput(const AacFrameSink& sink) {
    bool any = false;
    const uint8_t* unit = nullptr;
    size_t size = 0;
    while (mTransform->ProcessOutput(unit, size) == platform::kAacOk) {
      // An empty unit is not passed on but still counts as progress, so Encode tries again.
      any = true;
      if (size > 0) sink(unit, size);
    }
    return any;
  }

  std::unique_ptr<platform::AacEncodeTransform> mTransform;
};

}  // namespace

std::unique_ptr<AacEncoder> MakeAacEncoder(int rate, int channels, int kbps, std::string& reason) {
  return MakeAacEncoder(rate, channels, kbps, reason, platform::AacFault::kNone);
}

std::unique_ptr<AacEncoder> MakeAacEncoder(int rate, int channels, int kbps, std::string& reason,
                                           platform::AacFault fault) {
  auto t = platform::AacEncodeTransform::Open(rate, channels, kbps, reason, fault);
  if (!t) return nullptr;
  return std::make_unique<PlatformAacEncoder>(std::move(t));
}

}  // namespace osmivane::srt
