/*
 * Hands each message to libsrt in one call, or drops it without a socket.
 */
#include "transport/srt/srt_message_sink.h"

namespace osmivane::srt {

void SrtMessageSink::SendMessage(const uint8_t* data, size_t size) {
  if (mSocket == SRT_INVALID_SOCK) return;
  srt_sendmsg2(mSocket, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr);
}

}  // namespace osmivane::srt
