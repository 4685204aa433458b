// The receive side's lines of GetStatusLines, for hosts and scripts that have
// no editor: the NDI receiver's status and source, and the playout's counters.

#include <cstdio>

#include "plugin/osmivane.h"

namespace osmivane {
namespace {

const char* NdiReceiverStatusWord(ndi::NdiReceiverStatus status) {
  switch (status) {
    case ndi::kNdiRecvIdle: return "idle";
    case ndi::kNdiRecvStarting: return "starting";
    case ndi::kNdiRecvUnavailable: return "unavailable";
    case ndi::kNdiRecvRetrying: return "retrying";
    case ndi::kNdiRecvSourceMissing: return "source missing";
    case ndi::kNdiRecvConnecting: return "connecting";
    case ndi::kNdiRecvConnected: return "connected";
    case ndi::kNdiRecvReceiving: return "receiving";
    case ndi::kNdiRecvFeedLost: return "feed lost";
  }
  return "unknown";
}

}  // namespace

std::string Osmivane::ReceiveStatusLines() const {
  std::string lines;
  lines += "ndi receive: " + std::string(NdiReceiverStatusWord(mNdiReceiver.Status())) + "\n";
  const std::string error = mNdiReceiver.Error();
  if (!error.empty()) lines += "ndi receive error: " + error + "\n";
  lines += "ndi source: " + std::to_string(mNdiReceiver.SourceRate()) + " Hz, " +
           std::to_string(mNdiReceiver.SourceChannels()) + " channels\n";
  // The measured drift; beside it the correction applied, when that differs
  // (settling the buffer after a start rather than following the clocks).
  const double measured = mPlayout.ppm.load(std::memory_order_relaxed);
  const double applied = mPlayout.trim.load(std::memory_order_relaxed) * 1000000.0;
  char drift[64];
  if (PlayoutState::CorrectionShown(measured, applied)) {
    std::snprintf(drift, sizeof drift, "%.1f ppm (correcting %.1f ppm)", measured, applied);
  } else {
    std::snprintf(drift, sizeof drift, "%.1f ppm", measured);
  }
  lines += "receive playing: " + std::string(mPlayout.receiving.load(std::memory_order_relaxed) ? "yes" : "no") + "\n";
  lines += "receive dropouts: " + std::to_string(mPlayout.dropouts.load(std::memory_order_relaxed)) + "\n";
  lines += "receive drift: " + std::string(drift) + "\n";
  // What waits in the receive ring for the playout, the trough the drift
  // controller regulates (the lowest fill of the sender's bursts), and the
  // target the "Receive buffer" asks for (frames counted at the host's rate).
  const double rate = GetSampleRate() > 0.0 ? GetSampleRate() : 48000.0;
  const bool receiving = mPlayout.receiving.load(std::memory_order_relaxed);
  const double fillMs = receiving ? static_cast<double>(mReceiveRing->Fill()) * 1000.0 / rate : 0.0;
  const double trough = mPlayout.trough.load(std::memory_order_relaxed);
  char buffer[96];
  if (receiving && trough >= 0.0) {
    std::snprintf(buffer, sizeof buffer, "%.0f ms, trough %.0f ms (target %.0f ms)", fillMs, trough * 1000.0,
                  Value(kReceiveBuffer));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f ms (target %.0f ms)", fillMs, Value(kReceiveBuffer));
  }
  lines += "receive buffer: " + std::string(buffer) + "\n";
  return lines;
}

}  // namespace osmivane
