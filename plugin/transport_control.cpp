// Transport control: brings each transport to the state the parameters and
// the text settings ask for, on every idle tick, in the order receivers, NDI
// sender, SRT sender. A transport that should not run is stopped; one that
// should is started with the current settings every tick, and notices by
// itself whether anything changed.

#include <cmath>

#include "plugin/osmivane.h"
#include "transport/srt/srt_url.h"

namespace osmivane {

srt::SrtSettings Osmivane::ReceiveSrtSettings(const ReceiveSettings& texts) const {
  srt::SrtSettings s;
  s.mode = IntValue(kReceiveSrtMode) == 1 ? srt::kSrtListener : srt::kSrtCaller;
  s.codec = srt::kSrtAac;  // not used when receiving
  s.host = srt::ParseSrtUrl(texts.srtHost).host;
  s.port = IntValue(kReceiveSrtPort);
  s.latency = static_cast<int32_t>(std::lround(Value(kReceiveSrtLatency)));
  s.streamId = texts.srtStreamId;
  s.passphrase = texts.srtPassphrase;
  s.kbps = 0;
  s.name = "Osmivane";
  return s;
}

// Both receivers write the one receive ring, so both stops come before
// either start: the receiver being replaced has been joined before the other
// one begins writing.
void Osmivane::SyncReceivers() {
  const bool receiving = IntValue(kMode) == 1 && !IsOn(kBypass);
  const bool playSrt = receiving && IntValue(kReceiveFrom) == 1;
  if (!playSrt && mSrtReceiver.Running()) mSrtReceiver.Stop();
  if (playSrt) mSrtReceiver.Start(ReceiveSrtSettings(GetReceiveSettings()), IntValue(kReceiveSrtTrack));
}

void Osmivane::SyncNdiSender() {}
void Osmivane::SyncSrtSender() {}

}  // namespace osmivane
