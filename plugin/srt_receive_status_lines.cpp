// The SRT receiver's lines of GetStatusLines, for hosts and scripts that
// have no editor: its status, texts and the track list.

#include <algorithm>

#include "plugin/osmivane.h"

namespace osmivane {
namespace {

// A value outside the listed cases leaves the switch and reads "unknown", so the status line
// always has a word.
const char* SrtReceiverStatusWord(srt::SrtReceiverStatus status) {
  switch (status) {
    case srt::kSrtRecvIdle: return "idle";
    case srt::kSrtRecvNeedsHost: return "needs host";
    case srt::kSrtRecvFailed: return "failed";
    case srt::kSrtRecvRetrying: return "retrying";
    case srt::kSrtRecvCalling: return "calling";
    case srt::kSrtRecvWaiting: return "waiting";
    case srt::kSrtRecvSenderLost: return "sender lost";
    case srt::kSrtRecvConnected: return "connected";
    case srt::kSrtRecvReceiving: return "receiving";
    case srt::kSrtRecvTrackMissing: return "track missing";
    case srt::kSrtRecvUnsupportedCodec: return "unsupported codec";
  }
  return "unknown";
}

}  // namespace

// Builds newline-ended "key: value" lines. Only the status line is certain to appear; empty texts
// leave theirs out, so a script should find lines by key, not by position.
std::string Osmivane::SrtReceiveStatusLines() const {
  const srt::SrtReceiver& r = mSrtReceiver;
  std::string lines = "srt receive: " + std::string(SrtReceiverStatusWord(r.Status())) + "\n";
  const std::string error = r.Error();
  if (!error.empty()) lines += "srt receive error: " + error + "\n";
  const std::string peer = r.Peer();
  if (!peer.empty()) lines += "srt peer: " + peer + "\n";
  // The packet counts are shown only while the receiver runs.
  if (r.Running()) {
    const int64_t lost = r.PacketsLost(), dropped = r.PacketsDropped();
    // Recovered is worked out as lost minus dropped: 12 lost and 3 dropped give 9. If dropped
    // exceeds lost, it stays at 0 instead of going negative.
    lines += "srt packets: lost " + std::to_string(lost) + ", recovered " +
             std::to_string(std::max<int64_t>(lost - dropped, 0)) + ", dropped " + std::to_string(dropped) + "\n";
  }
  const std::string format = r.TrackFormat();
  if (!format.empty()) lines += "srt track: " + format + "\n";
  // The key repeats for each track, and unplayable tracks stay listed with a mark.
  for (const srt::TrackListEntry& t : r.Tracks()) {
    lines += "srt track list: " + t.label + (t.playable ? "" : " (not playable)") + "\n";
  }
  return lines;
}

}  // namespace osmivane
