/*
 * Picks one of three texts, in this order: a connection that was made and then broke, a refusal
 * that libsrt gives a reason for, and otherwise no answer.
 */
#include "transport/srt/srt_call_failure.h"

#include <srt/srt.h>

namespace osmivane::srt {

std::string SrtCallFailureText(SrtSide side, std::string_view host, int port, bool wasConnected,
                               int rejectReason) {
  const std::string address = std::string(host) + ":" + std::to_string(port);
  const std::string end = side == SrtSide::kSender ? "." : "";
  // Tested first, so rejectReason counts only for calls that never connected.
  if (wasConnected) {
    return side == SrtSide::kSender ? "The receiver went away. Calling again."
                                    : "Sender lost: " + address;
  }
  if (rejectReason != SRT_REJ_UNKNOWN && rejectReason != SRT_REJ_TIMEOUT) {
    return "Refused by " + std::string(host) + ": " + srt_rejectreason_str(rejectReason) + end;
  }
  return "No answer from " + address + end;
}

}  // namespace osmivane::srt
