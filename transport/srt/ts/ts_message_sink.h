#pragma once
// TsMessageSink: where the sender's output puts each finished SRT message of
// seven transport packets. The sender sends them on its data socket (see
// SrtMessageSink); tests capture them or write them to a file.

#include <cstddef>
#include <cstdint>

namespace osmivane::srt {

class TsMessageSink {
 public:
  virtual ~TsMessageSink() = default;
  // `data` holds `size` bytes (kSrtPayloadSize), valid only during the call.
  virtual void SendMessage(const uint8_t* data, size_t size) = 0;
};

}  // namespace osmivane::srt
