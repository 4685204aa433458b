/*
 * Listener callback for libsrt that decides whether a caller may connect, refusing while the gate
 * is busy.
 */
#include "transport/srt/listen_gate.h"

#include <string_view>

namespace osmivane::srt {

int AcceptSrtCaller(void* opaque, SRTSOCKET, int, const sockaddr*, const char* streamId) {
  constexpr int kAccept = 0;
  constexpr int kReject = -1;
  const auto* gate = static_cast<const ListenGate*>(opaque);
  if (gate == nullptr) return kReject;
  if (gate->busy.load(std::memory_order_acquire)) return kReject;
  // With no required id any caller passes, even one without a stream id; otherwise the match is
  // exact.
  if (gate->requiredStreamId.empty()) return kAccept;
  if (streamId == nullptr) return kReject;
  return std::string_view(streamId) == gate->requiredStreamId ? kAccept : kReject;
}

}  // namespace osmivane::srt
