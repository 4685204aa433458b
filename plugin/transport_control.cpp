// Transport control: brings each transport to the state the parameters and
// the text settings ask for, on every idle tick, in the order receivers, NDI
// sender, SRT sender. Each one stops a transport that should not run and
// calls the start function of one that should, every tick, with the current
// settings; the transport notices itself whether anything changed. The
// receivers and the NDI sender are not part of this build yet.

#include <algorithm>
#include <array>
#include <cmath>

#include "plugin/osmivane.h"
#include "transport/srt/srt_url.h"

namespace osmivane {

namespace {

// "SRT bitrate" rows in kbps; 0 = automatic (96 mono, 192 otherwise).
constexpr std::array<int32_t, 5> kSrtBitrates = {0, 96, 128, 160, 192};

const char* SrtSenderStatusWord(srt::SrtSenderStatus status) {
  switch (status) {
    case srt::kSrtSendIdle: return "idle";
    case srt::kSrtSendNeedsHost: return "needs host";
    case srt::kSrtSendCalling: return "calling";
    case srt::kSrtSendWaiting: return "waiting";
    case srt::kSrtSendSending: return "sending";
    case srt::kSrtSendRetrying: return "retrying";
    case srt::kSrtSendFailed: return "failed";
  }
  return "unknown";
}

}  // namespace

void Osmivane::SyncReceivers() {}
void Osmivane::SyncNdiSender() {}

// Sends the track while "SRT" is on in Send mode and not bypassed.
void Osmivane::SyncSrtSender() {
  if (!(IsOn(kSrt) && !IsOn(kBypass) && IntValue(kMode) != 1)) {
    if (mSrtSender.IsRunning()) mSrtSender.Stop();
    return;
  }
  const SendSettings texts = GetSendSettings();
  srt::SrtSettings settings;
  settings.mode = IntValue(kSrtMode) == 1 ? srt::kSrtListener : srt::kSrtCaller;
  settings.codec = IntValue(kSrtCodec) == 1 ? srt::kSrtPcm : srt::kSrtAac;
  settings.host = srt::ParseSrtUrl(texts.srtHost).host;
  settings.port = IntValue(kSrtPort);
  settings.latency = static_cast<int32_t>(std::lround(Value(kSrtLatency)));
  settings.streamId = texts.srtStreamId;
  settings.passphrase = texts.srtPassphrase;
  settings.kbps = kSrtBitrates[static_cast<size_t>(std::clamp(IntValue(kSrtBitrate), 0, 4))];
  settings.name = FeedNameFromHost();
  mSrtSender.SetRate(GetSampleRate());
  mSrtSender.SetLatency(Value(kSrtBuffer) / 1000.0);
  mSrtSender.Start(settings);
}

std::string Osmivane::SrtSenderStatusLine() const {
  const srt::SrtSenderStatus status = mSrtSender.Status();
  std::string line = "srt sender: " + std::string(SrtSenderStatusWord(status)) + ", peer \"" + mSrtSender.Peer() +
                     "\", dropouts " + std::to_string(mSrtSender.Dropouts());
  const std::string error = mSrtSender.Error();
  if (!error.empty()) line += ", error \"" + error + "\"";
  return line + "\n";
}

}  // namespace osmivane
