/*
 * Turns transport status into the short title, detail and colour state the editor shows for each
 * stream. The three public functions test bypass first, then the send switch or the chosen receive
 * source, and after that map the transport's status through a switch. They read the plug-in
 * through a const reference and keep nothing between calls. A status without a case of its own
 * reads as Starting.
 */
#include "editor/state_lines.h"

#include "plugin/editor_plugin.h"
#include "transport/srt/srt_url.h"

namespace osmivane {

using stream_panel::StateLine;
using stream_panel::kStateBusy;
using stream_panel::kStateError;
using stream_panel::kStateIdle;
using stream_panel::kStateOk;

namespace {

StateLine Bypassed() { return {kStateIdle, "Off", "Osmivane is bypassed"}; }
StateLine Starting(std::string detail = {}) { return {kStateBusy, "Starting", std::move(detail)}; }

std::string ReceiverCount(int32_t n) {
  if (n == 0) return "no receivers yet";
  if (n == 1) return "1 receiver";
  return std::to_string(n) + " receivers";
}

// The host a caller calls: what ParseSrtUrl reads from the stored text, so a
// pasted srt:// address shows its host alone and never its query (which may
// hold the passphrase).
std::string CalledHost(const std::string& stored) { return srt::ParseSrtUrl(stored).host; }

// Track and port come from the parameters, while the peer, error and codec come from the receiver.
StateLine SrtReceiveLine(const EditorPlugin& p) {
  const srt::SrtReceiver& r = p.SrtReceiveTransport();
  const std::string track = "Track " + std::to_string(p.IntValue(kReceiveSrtTrack));
  const std::string port = std::to_string(p.IntValue(kReceiveSrtPort));
  const bool listener = p.IntValue(kReceiveSrtMode) == 1;
  const auto peer = [&] {
    std::string text = r.Peer();
    // Cuts at the last colon, so colons inside the host part survive: "studio:50123" becomes
    // "studio". In caller mode the port stays, as it is the one being called.
    const size_t colon = text.rfind(':');
    // A caller's port says nothing to the user.
    if (listener && colon != std::string::npos) text.resize(colon);
    return text;
  };
  switch (r.Status()) {
    case srt::kSrtRecvNeedsHost: return {kStateBusy, "Needs a host to call", "type it under SOURCE"};
    case srt::kSrtRecvFailed: return {kStateError, r.Error(), ""};
    // The 4 s is fixed text, not read from the receiver, so it must be kept in step with the retry
    // delay by hand.
    case srt::kSrtRecvRetrying: return {kStateError, r.Error(), "trying again in 4 s"};
    case srt::kSrtRecvCalling:
      return {kStateBusy, "Calling " + CalledHost(p.GetReceiveSettings().srtHost) + ":" + port, ""};
    case srt::kSrtRecvWaiting: return {kStateBusy, "Waiting for a sender", "on port " + port};
    case srt::kSrtRecvSenderLost: return {kStateError, "Sender lost", "waiting for it again on " + port};
    case srt::kSrtRecvConnected:
      // A sender that called in and stays silent is let go after a few seconds.
      return {kStateBusy, "Connected to " + peer(), listener ? "no sound yet, let go if none comes" : "no sound yet"};
    case srt::kSrtRecvReceiving:
      // The transport can be receiving before playout is, and the line turns green-lit OK only
      // when both are. Relaxed order is enough because the flag just picks a text and guards no
      // other data.
      if (p.Playout().receiving.load(std::memory_order_relaxed)) {
        return {kStateOk, "Receiving from " + peer(), listener ? "it called in" : ""};
      }
      return {kStateBusy, "Filling the buffer", peer()};
    case srt::kSrtRecvTrackMissing: return {kStateBusy, track + " is not in this stream", "plays when it appears"};
    case srt::kSrtRecvUnsupportedCodec:
      return {kStateError, track + " is " + r.TrackCodec() + ": Osmivane plays AAC or PCM", ""};
    default: return Starting();
  }
}

StateLine NdiReceiveLine(const EditorPlugin& p) {
  const std::string source = p.GetReceiveSettings().ndiSourceName;
  // Comes before the status switch, so with no source picked the receiver's state is not
  // consulted.
  if (source.empty()) return {kStateIdle, "No source picked", "pick one under SOURCE"};
  const ndi::NdiReceiver& r = p.NdiReceiveTransport();
  switch (r.Status()) {
    case ndi::kNdiRecvUnavailable: return {kStateError, "NDI\xC2\xAE is unavailable", r.Error()};
    case ndi::kNdiRecvRetrying: return {kStateError, "Not receiving", r.Error()};
    case ndi::kNdiRecvSourceMissing: return {kStateBusy, "Waiting for the source", "not on the network"};
    case ndi::kNdiRecvConnecting: {
      // A listed source that keeps failing: the reason, rather than the name.
      std::string reason = r.Error();
      // The error is taken once into reason, so the emptiness test and the text shown agree.
      return {kStateBusy, "Connecting", reason.empty() ? source : std::move(reason)};
    }
    case ndi::kNdiRecvConnected: {
      // Audio came that cannot be played: the reason, rather than the name.
      std::string reason = r.Error();
      return {kStateBusy, "Connected, no sound yet", reason.empty() ? source : std::move(reason)};
    }
    case ndi::kNdiRecvReceiving:
      if (p.Playout().receiving.load(std::memory_order_relaxed)) return {kStateOk, "Receiving", source};
      return {kStateBusy, "Filling the buffer", source};
    case ndi::kNdiRecvFeedLost: return {kStateError, "Feed lost", "faded to silence, reconnecting"};
    default: return Starting(source);
  }
}

}  // namespace

// Bypass is tested before the switch, so a bypassed stream shows the bypass detail whether or not
// its own switch is on.
StateLine NdiSendStateLine(const EditorPlugin& p) {
  if (p.IsOn(kBypass)) return Bypassed();
  if (!p.IsOn(kNdi)) return {kStateIdle, "Off", ""};
  const ndi::NdiSender& s = p.NdiSendTransport();
  switch (s.Status()) {
    case ndi::kNdiSendSending: return {kStateOk, "Sending", ReceiverCount(s.Receivers())};
    case ndi::kNdiSendUnavailable: return {kStateError, "NDI is unavailable", ""};
    case ndi::kNdiSendRetrying: return {kStateError, "No NDI source", "trying again"};
    default: return Starting();
  }
}

StateLine SrtSendStateLine(const EditorPlugin& p) {
  if (p.IsOn(kBypass)) return Bypassed();
  if (!p.IsOn(kSrt)) return {kStateIdle, "Off", ""};
  const srt::SrtSender& s = p.SrtSendTransport();
  const std::string port = std::to_string(p.IntValue(kSrtPort));
  switch (s.Status()) {
    case srt::kSrtSendNeedsHost: return {kStateIdle, "Type the receiver's host to call", ""};
    // The host goes through CalledHost, as in the receive line, because the stored text may be a
    // whole pasted address. The port shown is the parameter's, not one from that address.
    case srt::kSrtSendCalling: return {kStateBusy, "Calling " + CalledHost(p.GetSendSettings().srtHost) + ":" + port, ""};
    case srt::kSrtSendWaiting: return {kStateBusy, "Waiting for a receiver", "on port " + port};
    case srt::kSrtSendSending:
      // Mode 1 is listener, where the receiver made the call, hence the detail.
      return {kStateOk, "Sending to " + s.Peer(), p.IntValue(kSrtMode) == 1 ? "it called in" : ""};
    case srt::kSrtSendRetrying: return {kStateError, s.Error(), "trying again"};
    case srt::kSrtSendFailed: return {kStateError, s.Error(), ""};
    default: return Starting();
  }
}

StateLine ReceiveStateLine(const EditorPlugin& p) {
  if (p.IsOn(kBypass)) return Bypassed();
  // Nonzero means SRT, the same split BuildReceiveTree uses for its heading and fields.
  return p.IntValue(kReceiveFrom) != 0 ? SrtReceiveLine(p) : NdiReceiveLine(p);
}

}  // namespace osmivane
