#pragma once
// SrtMessageSink: sends each message on the sender thread's current SRT data
// socket, held by reference so that the socket can change under it.
// The result of the send is not examined: a message that libsrt does not take
// is lost and the stream goes on (the receiver sees a continuity gap); the
// sender watches the socket's state instead.

#include <srt/srt.h>

#include "transport/srt/ts/ts_message_sink.h"

namespace osmivane::srt {

class SrtMessageSink final : public TsMessageSink {
 public:
  explicit SrtMessageSink(const SRTSOCKET& socket) : mSocket(socket) {}
  void SendMessage(const uint8_t* data, size_t size) override;

 private:
  const SRTSOCKET& mSocket;  // sender thread's data socket; same thread only
};

}  // namespace osmivane::srt
