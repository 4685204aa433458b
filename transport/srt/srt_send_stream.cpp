#include "transport/srt/srt_send_stream.h"

#include <algorithm>

#include "transport/srt/codec/smpte302m.h"
#include "transport/srt/srt_ts_output.h"

namespace osmivane::srt {

SrtSendStream::SrtSendStream() {
  encoderInput.reserve(kEncoderInputReserve);
  pesBuffer.resize(Smpte302mSize(2, kPcmBlockFrames));
}

bool SrtSendStream::Configure(const SrtStreamFormat& f, int inputRate, std::string& reason) {
  format = f;
  // PCM keeps up to 8 channels and AAC at most 2, so a 6-channel track is sent as 6 or as its
  // first 2.
  format.channels = std::clamp(format.channels, 1, f.pcm ? kMaxChannels : 2);
  encoder.reset();
  if (!resampler.Configure(inputRate, format.outputRate, format.channels)) {
    reason = "The sample rate of " + std::to_string(inputRate) + " Hz cannot be sent (" +
             std::to_string(RationalResampler::kMinRate) + " to " +
             std::to_string(RationalResampler::kMaxRate) + " Hz work).";
    return false;
  }
  if (!format.pcm) {
    encoder = MakeAacEncoder(format.outputRate, format.channels, format.AacKbps(), reason);
    if (!encoder) return false;
  }
  return true;
}

void SrtSendStream::Begin() {
  muxer.Begin(format.pcm, format.serviceName, format.providerName);
  outputSampleCount = 0;
  pcmFrameCount = 0;
  datagramFill = 0;
  if (!format.pcm) {
    // Each connection's AAC stream starts afresh; without an encoder the
    // connection carries no audio.
    std::string unused;
    encoder.reset();
    encoder = MakeAacEncoder(format.outputRate, format.channels, format.AacKbps(), unused);
  }
}

void SrtSendStream::WriteBlock(const float* block, size_t stride, int frames, TsMessageSink& sink) {
  SrtTsOutput out(*this, sink);
  encoderInput.clear();
  resampler.Process(block, stride, frames, out);
  if (!format.pcm && encoder && !encoderInput.empty()) {
    const int channels = format.channels;
    encoder->Encode(encoderInput.data(), static_cast<int>(encoderInput.size() / channels),
                    [&out](const uint8_t* unit, size_t size) { out.WriteAdtsFrame(unit, size); });
  }
  // What the block produced leaves with it: a datagram held back for seven
  // packets would wait for later audio (on silence an AAC frame fills one
  // packet, so seven take about 150 ms) and reach the receiver in bursts.
  // Receivers take any whole number of packets in a message.
  out.Flush();
}

}  // namespace osmivane::srt
