#pragma once
// TsPacketSink: where the muxer puts each finished 188-byte transport packet.
// The sender's output gathers them into SRT messages; tests capture them.

#include <cstdint>

namespace osmivane::srt {

class TsPacketSink {
 public:
  virtual ~TsPacketSink() = default;
  // `packet` holds kTsPacketSize bytes, valid only during the call.
  virtual void SendPacket(const uint8_t* packet) = 0;
};

}  // namespace osmivane::srt
