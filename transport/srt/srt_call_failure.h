#pragma once
// The text a calling SRT transport shows when its socket breaks, closes or
// vanishes, built from libsrt's reject reason. Shared by the sender and the
// receiver, whose wordings differ slightly (the sender's end in a full stop).

#include <string>
#include <string_view>

namespace osmivane::srt {

enum class SrtSide { kSender, kReceiver };

// `wasConnected`: the connection had been made before it broke.
// `rejectReason`: srt_getrejectreason of the socket. SRT_REJ_UNKNOWN and
// SRT_REJ_TIMEOUT read as no answer; any other reason as a refusal in
// libsrt's own words (srt_rejectreason_str).
std::string SrtCallFailureText(SrtSide side, std::string_view host, int port, bool wasConnected,
                               int rejectReason);

}  // namespace osmivane::srt
