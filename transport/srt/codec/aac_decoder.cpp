/*
 * Wraps the platform's AAC transform as an AacDecoder. The factory checks the channel
 * configuration and opens the transform; a decoder object exists only if both succeed. Each Decode
 * then feeds one unit and drains the output to the sink, so one call may yield no block or
 * several.
 */
#include "transport/srt/codec/aac_decoder.h"

#include "platform/aac/aac_decode_transform.h"

namespace osmivane::srt {
namespace {

class PlatformAacDecoder final : public AacDecoder {
 public:
  explicit PlatformAacDecoder(std::unique_ptr<platform::AacDecodeTransform> t)
      : mTransform(std::move(t)) {}

  int Decode(const uint8_t* unit, size_t size, const AacPcmSink& sink) override {
    // Invalid input returns before the drain and reaches the sink with nothing. Other refusals
    // still drain, then return their code.
    const int fed = mTransform->ProcessInput(unit, size);
    if (fed == platform::kAacInvalidInput) return fed;
    DrainOutput(sink);  // also after a refused unit: earlier output may wait
    return fed == platform::kAacOk ? 0 : fed;
  }

  void Flush() override { mTransform->Flush(); }

 private:
  void DrainOutput(const AacPcmSink& sink) {
    const float* data = nullptr;
    int channels = 0;
    int frames = 0;
    // Any status but kAacOk ends the loop. The samples belong to the transform, so the sink must
    // use them before the next ProcessOutput.
    while (mTransform->ProcessOutput(data, channels, frames) == platform::kAacOk) {
      if (frames > 0 && channels > 0) sink(data, channels, frames);
    }
  }

  std::unique_ptr<platform::AacDecodeTransform> mTransform;
};

}  // namespace

std::unique_ptr<AacDecoder> MakeAacDecoder(int objectType, int samplingIndex, int rate,
                                           int channelConfiguration, std::string& reason) {
  return MakeAacDecoder(objectType, samplingIndex, rate, channelConfiguration, reason,
                        platform::AacFault::kNone);
}

std::unique_ptr<AacDecoder> MakeAacDecoder(int objectType, int samplingIndex, int rate,
                                           int channelConfiguration, std::string& reason,
                                           platform::AacFault fault) {
  // Configuration 0 leaves the layout to the stream itself, which we do not read.
  if (channelConfiguration < 1 || channelConfiguration > 7) {
    reason = "This AAC stream does not say how many channels it has.";
    return nullptr;
  }
  // Configurations 1 to 6 equal their channel count; only 7 differs, meaning 8 channels.
  const int channels = channelConfiguration == 7 ? 8 : channelConfiguration;
  auto t = platform::AacDecodeTransform::Open(objectType, samplingIndex, rate,
                                              channelConfiguration, channels, reason, fault);
  // The reason text has been passed to Open, so nothing is added here.
  if (!t) return nullptr;
  return std::make_unique<PlatformAacDecoder>(std::move(t));
}

}  // namespace osmivane::srt
