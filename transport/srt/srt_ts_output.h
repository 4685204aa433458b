#pragma once
// SrtTsOutput: the sink the sender's send path writes into. It takes the
// resampler's output frames (into the 302M block, or into the encoder input
// for AAC), the encoder's access units (framed as ADTS), and the muxer's
// packets (gathered up to seven at a time into one SRT message, sent at the
// latest when the send block that made them ends).
//
// A short-lived view over the sender thread's SrtSendStream and message sink;
// that thread only.

#include <cstddef>
#include <cstdint>

#include "transport/srt/resample/pcm_frame_sink.h"
#include "transport/srt/srt_send_stream.h"
#include "transport/srt/ts/ts_message_sink.h"
#include "transport/srt/ts/ts_packet_sink.h"

namespace osmivane::srt {

class SrtTsOutput final : public TsPacketSink, public PcmFrameSink {
 public:
  SrtTsOutput(SrtSendStream& stream, TsMessageSink& messages) : mStream(stream), mMessages(messages) {}

  // Appends one packet to the datagram; a full datagram (7 packets) is sent.
  void SendPacket(const uint8_t* packet) override;
  // Sends the packets the datagram holds, fewer than 7, as one message.
  void Flush();

  // One frame at the output rate: PCM into the 302M block (packed and muxed
  // every 480 frames), AAC into the encoder input.
  void WritePcmFrame(const float* frame, int channels) override;

  // The encoder's sink: one raw access unit becomes one ADTS frame in one PES.
  // A unit for a rate or channel count ADTS cannot describe is dropped.
  void WriteAdtsFrame(const uint8_t* frame, size_t size);

 private:
  SrtSendStream& mStream;
  TsMessageSink& mMessages;
};

}  // namespace osmivane::srt
