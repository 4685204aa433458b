// Transport control: brings each transport to the state the parameters and
// the text settings ask for, on every idle tick, in the order receivers, NDI
// sender, SRT sender. Each one stops a transport that should not run and
// calls the start function of one that should, every tick, with the current
// settings; the transport notices itself whether anything changed.

#include <algorithm>
#include <array>
#include <cmath>

#include "plugin/feed_name_registry.h"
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

namespace {

// "SRT bitrate" rows in kbps; 0 = automatic (96 mono, 192 otherwise).
constexpr std::array<int32_t, 5> kSrtBitrates = {0, 96, 128, 160, 192};

const char* NdiSenderStatusWord(ndi::NdiSenderStatus status) {
  switch (status) {
    case ndi::kNdiSendIdle: return "idle";
    case ndi::kNdiSendStarting: return "starting";
    case ndi::kNdiSendSending: return "sending";
    case ndi::kNdiSendUnavailable: return "unavailable";
    case ndi::kNdiSendRetrying: return "retrying";
  }
  return "unknown";
}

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

// The codec and its bitrate as the status line shows them: AAC at its
// chosen or automatic rate, or 302M PCM.
std::string SrtSendFormat(const srt::SrtSettings& s, int channels) {
  if (s.codec == srt::kSrtPcm) return "PCM (SMPTE 302M)";
  const int kbps = s.kbps > 0 ? s.kbps : (channels == 1 ? 96 : 192);
  return "AAC " + std::to_string(kbps) + " kbps" + (s.kbps > 0 ? "" : " (auto)");
}

}  // namespace

// Both receivers write the one receive ring, so both stops come before
// either start: the receiver being replaced has been joined before the other
// one begins writing.
void Osmivane::SyncReceivers() {
  const bool receiveMode = IntValue(kMode) == 1;
  // The source picker needs the finder's list while NDI receiving is chosen,
  // even when bypassed.
  const bool ndiChosen = receiveMode && IntValue(kReceiveFrom) == 0;
  if (ndiChosen && !mUi.mNdiFinderLease) mUi.mNdiFinderLease.emplace();
  if (!ndiChosen && mUi.mNdiFinderLease) mUi.mNdiFinderLease.reset();

  const bool receiving = receiveMode && !IsOn(kBypass);
  const ReceiveSettings settings = GetReceiveSettings();
  const bool playNdi = receiving && ndiChosen && !settings.ndiSourceName.empty();
  const bool playSrt = receiving && IntValue(kReceiveFrom) == 1;
  if (!playNdi && mNdiReceiver.Running()) mNdiReceiver.Stop();
  if (!playSrt && mSrtReceiver.Running()) mSrtReceiver.Stop();
  if (playNdi) mNdiReceiver.Start(settings.ndiSourceName);
  if (playSrt) mSrtReceiver.Start(ReceiveSrtSettings(settings), IntValue(kReceiveSrtTrack));
}

// Publishes the track while "NDI" is on in Send mode and not bypassed, under
// a name no other instance of this process publishes; names taken elsewhere
// on this computer get numbered by the sender itself.
void Osmivane::SyncNdiSender() {
  FeedNameRegistry& registry = FeedNameRegistry::Instance();
  if (IsOn(kNdi) && !IsOn(kBypass) && IntValue(kMode) != 1) {
    mNdiSender.SetRate(GetSampleRate());
    mNdiSender.SetLatency(Value(kNdiBuffer) / 1000.0);
    const std::string unique = registry.Claim(this, FeedNameFromHost());
    mNdiSender.Start(unique);
    mShared.mNdiNameClash.store(registry.IsContested(this));
  } else {
    if (mNdiSender.IsRunning()) mNdiSender.Stop();
    registry.Remove(this);
    mShared.mNdiNameClash.store(false);
  }
}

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

std::string Osmivane::TransportStatusLines() const {
  const ndi::NdiSenderStatus status = mNdiSender.Status();
  std::string line = "ndi sender: " + std::string(NdiSenderStatusWord(status)) +
                     ", receivers " + std::to_string(mNdiSender.Receivers()) +
                     ", dropouts " + std::to_string(mNdiSender.Dropouts()) +
                     ", network name \"" + mNdiSender.SourceName() + "\"";
  if (mNdiSender.NameNumbered()) line += " (numbered)";
  if (NdiNameClash()) line += " (track name shared with another instance)";
  const std::string error = mNdiSender.Error();
  if (!error.empty() && (status == ndi::kNdiSendUnavailable || status == ndi::kNdiSendRetrying))
    line += ", error \"" + error + "\"";
  line += "\n";

  const srt::SrtSettings srt = mSrtSender.Settings();
  line += "srt sender: " + std::string(SrtSenderStatusWord(mSrtSender.Status())) + ", peer \"" + mSrtSender.Peer() +
          "\", " + SrtSendFormat(srt, mSrtSender.Tap().Channels()) + ", latency " + std::to_string(srt.latency) +
          " ms, dropouts " + std::to_string(mSrtSender.Dropouts());
  const std::string srtError = mSrtSender.Error();
  if (!srtError.empty()) line += ", error \"" + srtError + "\"";
  return line + "\n";
}

}  // namespace osmivane
