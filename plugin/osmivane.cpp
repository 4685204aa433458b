/*
 * Sets up and tears down one plug-in instance and holds small operations that its host and editor
 * share. The base class is built from a constant configuration; the constructor then defines the
 * parameters, makes the update check and stores two functions that create and lay out an editor
 * later. Numbers taken from a pasted SRT address go through SetParameterAndInformHost, so the host
 * hears of them. Teardown runs in a fixed order: transports, then the process-wide feed name
 * entry, then the update check. The status text is joined from the parts that each area writes
 * about itself.
 */
#include "plugin/osmivane.h"

#include <algorithm>

#include "platform/appdata/local_app_data.h"
#include "platform/graphics/igraphics.h"
#include "plugin/display_functions.h"
#include "plugin/feed_name_registry.h"
#include "plugin/plugin_identity.h"
#include "services/updates/maker_data_folder.h"
#include "transport/srt/apply_srt_url.h"

namespace osmivane {

// Evaluated as an argument to the base class constructor, before any member of Osmivane exists, so
// it may use constants only.
iplug::Config OsmivaneConfig() {
  iplug::Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = kChannelIO;
  config.pluginName = kPluginName;
  config.productName = kPluginName;
  config.mfrName = kMakerName;
  config.vendorVersion = kVersion;
  config.uniqueID = kUniqueId;
  config.mfrID = kMakerId;
  config.latency = 0;
  config.plugDoesChunks = true;
  config.plugHasUI = true;
  config.plugWidth = kEditorWidth;
  config.plugHeight = kEditorHeight;
  config.plugHostResize = true;
  config.plugMinWidth = kEditorMinWidth;
  config.plugMinHeight = kEditorMinHeight;
  config.plugMaxWidth = kEditorMaxWidth;
  config.plugMaxHeight = kEditorMaxHeight;
  return config;
}

namespace {

quorvellan::updates::UpdateCheckConfig UpdateCheckConfigForOsmivane() {
  quorvellan::updates::UpdateCheckConfig config;
  config.productKey = "osmivane";
  config.currentVersion = kVersionText;
  // No local application-data folder (no home): no folder, so nothing is
  // kept or fetched rather than kept below the current folder.
  if (const auto base = quorvellan::platform::LocalAppDataFolder()) {
    config.folder = quorvellan::updates::MakerDataFolder(base->string());
  }
  config.feedUrl = std::string(quorvellan::updates::kMakerSiteAddress) + "/updates.json";
  return config;
}

// The order of the tests matters: the result is read only once it is known to be present, and a
// disabled check reports "off" even if a result is held.
std::string UpdateStatusLine(const quorvellan::updates::UpdateState& state) {
  if (!state.enabled) return "update check: off";
  if (!state.result) return "update check: none";
  return "update check: " + state.result->version + " at " + state.result->url;
}

}  // namespace

// The lambdas stored here capture this and run only when an editor is made or laid out, so they
// see the state of that moment, not of construction.
Osmivane::Osmivane(const iplug::InstanceInfo& info)
    : iplug::IPlugVST3(info, OsmivaneConfig()),
      mReceiveRing(std::make_unique<AudioRing>(AudioRing::kDefaultCapacity)),
      mOutputGuard(OutputGuard::FromEnvironment()) {
  InitParameters();
  mUpdateCheck = quorvellan::updates::UpdateCheck::Make(UpdateCheckConfigForOsmivane());
  // The editor opens at the scale of the size the host or the state left.
  mMakeGraphicsFunc = [this]() -> iplug::IGraphics* {
    // The stored size is in screen pixels, so the last known screen scale is divided out to get
    // the drawing scale.
    auto* g = new iplug::IGraphics(this, kEditorWidth, kEditorHeight,
                                   EditorScale(GetEditorWidth(), GetEditorHeight(), mShared.mScreenScale.load()));
    // Writes each new size back to where the line above reads it, so a reopened editor keeps its
    // size.
    g->mOnResized = [this](int width, int height) { SetEditorSize(width, height); };
    return g;
  };
  // RebuildEditor calls this same function again after removing all controls, so a layout must not
  // depend on being the first.
  mLayoutFunc = [this](iplug::IGraphics* g) { LayoutEditor(g); };
}

Osmivane::~Osmivane() {
  // Every transport stops (joining its thread) before any member is freed;
  // the taps are disabled so the audio thread would feed nothing.
  mNdiSender.Stop();
  mSrtSender.Stop();
  mNdiReceiver.Stop();
  mSrtReceiver.Stop();
  mUi.mNdiFinderLease.reset();
  // The registry is keyed by this address. An entry left behind would keep the name taken and
  // could be mistaken for that of a later instance at the same address. It goes after the NDI
  // sender has stopped, so no other instance is given the name while this one still publishes it.
  FeedNameRegistry::Instance().Remove(this);
  // Joins the update check's worker; a fetch in progress ends within the
  // HTTP client's total bound.
  mUpdateCheck.reset();
}

void Osmivane::InitParameters() {
  const auto level = [](double value, std::string& text) { text = LevelDisplay(value); };
  // Buffer values are milliseconds. The sample rate is read at each display, so the frame count
  // follows a rate change: 40 ms is 1920 frames at 48000 Hz.
  const auto buffer = [this](double value, std::string& text) { text = BufferDisplay(value, GetSampleRate()); };
  const auto latency = [](double value, std::string& text) { text = LatencyDisplay(value); };
  const iplug::IParam::ShapeExp exponential;

  GetParam(kBypass)->InitBool("Bypass", false);
  GetParam(kNdi)->InitBool("NDI", true);
  GetParam(kNdiLevel)->InitDouble("NDI level", 0.0, -60.0, 12.0, 0.1, "dB");
  GetParam(kNdiLevel)->SetDisplayFunc(level);
  GetParam(kNdiBuffer)->InitDouble("NDI buffer", 40.0, 10.0, 1000.0, 1.0, "smp", exponential);
  GetParam(kNdiBuffer)->SetDisplayFunc(buffer);
  GetParam(kSrt)->InitBool("SRT", false);
  GetParam(kSrtMode)->InitEnum("SRT mode", 0, {"Caller", "Listener"});
  GetParam(kSrtCodec)->InitEnum("SRT codec", 0, {"AAC", "PCM"});
  GetParam(kSrtBitrate)->InitEnum("SRT bitrate", 0, {"auto", "96", "128", "160", "192"});
  // The text for "auto" depends on the channel count of the moment, so it can change while the
  // parameter's value stays the same.
  GetParam(kSrtBitrate)->SetDisplayFunc(
      [this](double value, std::string& text) { text = BitrateDisplay(value, mSrtSender.Tap().Channels()); });
  GetParam(kSrtPort)->InitInt("SRT port", 9000, 1, 65535);
  GetParam(kSrtLatency)->InitDouble("SRT latency", 200.0, 20.0, 8000.0, 1.0, "ms", exponential);
  GetParam(kSrtLatency)->SetDisplayFunc(latency);
  GetParam(kSrtLevel)->InitDouble("SRT level", 0.0, -60.0, 12.0, 0.1, "dB");
  GetParam(kSrtLevel)->SetDisplayFunc(level);
  GetParam(kSrtBuffer)->InitDouble("SRT buffer", 40.0, 10.0, 1000.0, 1.0, "smp", exponential);
  GetParam(kSrtBuffer)->SetDisplayFunc(buffer);
  // Other code tests the truncated index, with 1 meaning Receive, so the order of these names must
  // stay.
  GetParam(kMode)->InitEnum("Mode", 0, {"Send", "Receive"});
  GetParam(kReceiveFrom)->InitEnum("Receive from", 0, {"NDI", "SRT"});
  GetParam(kReceiveLevel)->InitDouble("Receive level", 0.0, -60.0, 12.0, 0.1, "dB");
  GetParam(kReceiveLevel)->SetDisplayFunc(level);
  GetParam(kReceiveBuffer)->InitDouble("Receive buffer", 80.0, 10.0, 1000.0, 1.0, "smp", exponential);
  GetParam(kReceiveBuffer)->SetDisplayFunc(buffer);
  GetParam(kReceiveSrtMode)->InitEnum("Receive SRT mode", 0, {"Caller", "Listener"});
  GetParam(kReceiveSrtPort)->InitInt("Receive SRT port", 9000, 1, 65535);
  GetParam(kReceiveSrtLatency)->InitDouble("Receive SRT latency", 200.0, 20.0, 8000.0, 1.0, "ms", exponential);
  GetParam(kReceiveSrtLatency)->SetDisplayFunc(latency);
  GetParam(kReceiveSrtTrack)->InitInt("Receive SRT track", 1, 1, 8);
  // The value is an index into this list, not a channel count: index 3 means 4 channels and index
  // 5 means 8. Index 0 sets no fixed group size.
  GetParam(kChannels)->InitEnum("Channels", 0, {"Track", "1", "2", "4", "6", "8"});
  GetParam(kPlayChannels)->InitInt("Play channels", 0, 0, 8);
}

int32_t Osmivane::getParamStringByValue(uint32_t paramId, double normalized, char16_t* string) {
  // The unsigned comparison leaves ids beyond the plug-in's own parameters to the base class.
  if (paramId < static_cast<uint32_t>(kNumParams)) {
    // The flag marks the value as normalized, and 128 is the length of the VST3 string buffer,
    // terminator included.
    iplug::CopyToUtf16(GetParam(static_cast<int>(paramId))->GetDisplay(normalized, true), string, 128);
    return iplug::kResultOk;
  }
  return iplug::IPlugVST3::getParamStringByValue(paramId, normalized, string);
}

// The host takes values from 0 to 1, so the plain value is converted first: SRT port 9000 in
// 1..65535 becomes about 0.137. Begin and end bracket the change as one edit, which hosts rely on
// when recording automation.
void Osmivane::SetParameterAndInformHost(int paramIdx, double plainValue) {
  BeginInformHostOfParamChangeFromUI(paramIdx);
  SendParameterValueFromUI(paramIdx, GetParam(paramIdx)->ToNormalized(plainValue));
  EndInformHostOfParamChangeFromUI(paramIdx);
}

// Plain values in parameter index order. UpdatePresetModified compares two such lists position by
// position, so the order must not vary.
std::vector<double> Osmivane::ParameterValues() const {
  std::vector<double> values;
  values.reserve(kNumParams);
  for (int i = 0; i < kNumParams; ++i) values.push_back(GetParam(i)->Value());
  return values;
}

// The texts are changed in the caller's own strings and still have to be stored by the caller,
// while the numbers take effect at once. A number absent from the address leaves its parameter as
// it was.
void Osmivane::ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                           std::string& passphrase, int portParamIdx, int latencyParamIdx) {
  const srt::SrtUrlNumbers numbers = srt::ApplySrtUrl(pasted, host, streamId, passphrase);
  if (numbers.port) SetParameterAndInformHost(portParamIdx, *numbers.port);
  if (numbers.latency) {
    const iplug::IParam& latency = *GetParam(latencyParamIdx);
    // Clamped to the parameter's own range, so a latency of 10 in the address becomes 20 ms.
    SetParameterAndInformHost(latencyParamIdx,
                              std::clamp(static_cast<double>(*numbers.latency), latency.GetMin(), latency.GetMax()));
  }
}

// Decided anew at each call, so the answer follows the address list when a network interface comes
// or goes.
std::string Osmivane::ListenAddress() { return ChooseListenAddress(LocalAddresses(), mUi.mChosenListenAddress); }

float Osmivane::EditorScale(int width, int height, float screenScale) {
  // The smaller ratio wins, so the whole editor fits: at screen scale 1, a window twice the base
  // width but 1.5 times the base height gives 1.5. At screen scale 2, twice the base size both
  // ways gives 1.
  const float scale = std::min(static_cast<float>(height) / (screenScale * static_cast<float>(kEditorHeight)),
                               static_cast<float>(width) / (screenScale * static_cast<float>(kEditorWidth)));
  // A size of 0, as when none has been stored yet, would give a scale of 0 and an invisible
  // editor, so it counts as 1.
  return scale > 0.0f ? scale : 1.0f;
}

std::string Osmivane::GetStatusLines() const {
  std::string lines;
  lines += "mode: " + GetParam(kMode)->GetDisplay() + "\n";
  lines += "bypass: " + GetParam(kBypass)->GetDisplay() + "\n";
  lines += "output guard: " + std::string(mOutputGuard.enabled ? "on" : "off") + "\n";
  lines += HostStatusLines();
  lines += TransportStatusLines();
  lines += ReceiveStatusLines();
  lines += SrtReceiveStatusLines();
  lines += EditorStatusLines();
  // UpdateStatusLine returns its text without a line end, so it is added here.
  lines += UpdateStatusLine(mUpdateCheck->State()) + "\n";
  return lines;
}

}  // namespace osmivane
