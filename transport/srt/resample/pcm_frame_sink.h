#pragma once
// PcmFrameSink: takes audio one frame at a time at the stream's output rate.
// The rational resampler hands every output frame to one; the sender's output
// packs them into SMPTE 302M blocks or collects them for the AAC encoder.

namespace osmivane::srt {

class PcmFrameSink {
 public:
  virtual ~PcmFrameSink() = default;
  // `frame` holds `channels` samples, valid only during the call.
  virtual void WritePcmFrame(const float* frame, int channels) = 0;
};

}  // namespace osmivane::srt
