#pragma once
// EditorPlugin: the plug-in as its editor sees it. The editor's layout,
// bindings, texts and status lines read and act through this interface
// alone, and the plug-in implements it; so the editor never reaches into the
// plug-in's members and the plug-in never includes an editor header.
//
// The editor's entry points below are the other half: the plug-in calls them
// (its editor hooks, its status lines) and the editor library gives them.
//
// Threads: everything here runs on the user-interface thread. Parameters are
// read as the framework's atomic doubles; text settings come and go as copies
// under the plug-in's settings mutex; values other threads write (peaks,
// counters, statuses) are read, taken or reset atomically by the transports'
// own accessors.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/playout_state.h"
#include "engine/send_tap.h"
#include "platform/iplug/icolor.h"
#include "platform/iplug/iparam.h"
#include "plugin/parameters.h"
#include "plugin/text_settings.h"
#include "services/presets/preset_format.h"
#include "transport/ndi/ndi_receiver.h"
#include "transport/ndi/ndi_sender.h"
#include "transport/srt/addresses/network_interface.h"
#include "transport/srt/srt_receiver.h"
#include "transport/srt/srt_sender.h"

namespace iplug {
class IGraphics;
}

namespace quorvellan::updates {
class UpdateCheck;
}

namespace osmivane {

// The header's title and the footer's information line, by tag, for whoever
// looks them up in a built editor (their texts come through bindings).
inline constexpr int kTitleTag = 0;
inline constexpr int kInfoLineTag = 1;

class EditorPlugin {
 public:
  virtual ~EditorPlugin() = default;

  // ---- parameters: plain values and the reading rules (enumerations and
  // integers truncated, switches on from 0.5)
  virtual double Value(int paramIdx) const = 0;
  virtual int IntValue(int paramIdx) const = 0;
  virtual bool IsOn(int paramIdx) const = 0;
  // Range and display text of one parameter.
  virtual const iplug::IParam& Parameter(int paramIdx) const = 0;
  // Sets a parameter so that the host hears of it: begin, set, end.
  virtual void SetParameterAndInformHost(int paramIdx, double plainValue) = 0;
  // The group size chosen by "Channels" (0 = all the track or source has).
  virtual int SelectedChannelCount() const = 0;
  // The host's connected input and output channels, and its sample rate.
  virtual int ConnectedInputs() const = 0;
  virtual int ConnectedOutputs() const = 0;
  virtual double HostSampleRate() const = 0;

  // ---- text settings: copies
  virtual SendSettings GetSendSettings() const = 0;
  virtual void SetSendSettings(const SendSettings& settings) = 0;
  virtual ReceiveSettings GetReceiveSettings() const = 0;
  virtual void SetReceiveSettings(const ReceiveSettings& settings) = 0;
  // A typed or pasted srt:// address spread over the given texts (the
  // caller's copies) and the port and latency parameters.
  virtual void ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                           std::string& passphrase, int portParamIdx, int latencyParamIdx) = 0;

  // ---- the host's track, the accent and the header's texts
  virtual std::string FeedNameFromHost() const = 0;
  virtual iplug::IColor AccentColor(int alpha) const = 0;
  virtual int AccentIndex() const = 0;
  // The accent menu's choice; asks for a rebuild when it changed.
  virtual void SetAccentIndex(int index) = 0;
  // The title for the track label, and the information line as the idle
  // work last wrote it (empty before its first tick with an editor).
  virtual std::string TitleText() const = 0;
  virtual std::string InfoLine() const = 0;

  // ---- the transports and the receive playout
  virtual const ndi::NdiSender& NdiSendTransport() const = 0;
  virtual ndi::NdiSender& NdiSendTransport() = 0;
  virtual const srt::SrtSender& SrtSendTransport() const = 0;
  virtual srt::SrtSender& SrtSendTransport() = 0;
  virtual const ndi::NdiReceiver& NdiReceiveTransport() const = 0;
  virtual const srt::SrtReceiver& SrtReceiveTransport() const = 0;
  // True while another instance of this process wants the same feed name.
  virtual bool NdiNameClash() const = 0;
  virtual SendTap& NdiSendTap() = 0;
  virtual SendTap& SrtSendTap() = 0;
  virtual const SendTap& SrtSendTap() const = 0;
  virtual PlayoutState& Playout() = 0;
  virtual const PlayoutState& Playout() const = 0;
  // The receive output's peaks since the last take.
  virtual std::array<float, 8> TakeReceivePeaks() = 0;

  // ---- the listener's address row
  // This computer's IPv4 addresses, ranked; rebuilt at most every 3 s.
  virtual std::vector<srt::NetworkInterface> LocalAddresses() = 0;
  // The chosen address while it exists, else the best ranked.
  virtual std::string ListenAddress() = 0;
  virtual void SetChosenListenAddress(std::string address) = 0;
  // The shared show-passphrase flag of both passphrase fields.
  virtual bool PassphraseShown() const = 0;
  virtual void SetPassphraseShown(bool shown) = 0;

  // ---- presets (their failures go to the editor's message boxes)
  virtual std::string CurrentPresetName() const = 0;
  virtual bool PresetModified() const = 0;
  virtual std::vector<std::string> PresetNames() = 0;
  virtual std::optional<PresetRecord> FindUserPreset(const std::string& name) const = 0;
  virtual void LoadPreset(const PresetRecord& record) = 0;
  // A new name or the current preset's saves at once; another existing
  // preset's name is parked for the idle work, which asks. True when parked.
  virtual bool RequestPresetSave(const std::string& name) = 0;
  virtual void DeletePreset(const PresetRecord& record) = 0;

  // ---- the window and the update check
  // The open editor's scale, else the remembered size's, else 1.
  virtual float EditorScale() const = 0;
  // Resizes an open editor to scale s (within 0.75..2 and the size rules).
  virtual void ResizeEditorToScale(float s) = 0;
  virtual quorvellan::updates::UpdateCheck* Updates() const = 0;

  // ---- what the last layout was built for (the idle work rebuilds when a
  // layout-shaping parameter no longer matches)
  virtual void SetBuiltMode(int mode) = 0;
  virtual void SetBuiltReceiveKeys(int receiveFrom, int receiveSrtMode) = 0;
  virtual void SetBuiltSendKeys(int srtMode, int srtCodec) = 0;
};

// The editor's entry points, given by the editor library.
namespace editor {

// Builds the whole editor into an empty graphics.
void LayoutEditor(EditorPlugin& plugin, iplug::IGraphics* g);
// The built editor's controls, one line each in attach order.
std::string DescribeEditorControls(const iplug::IGraphics& g);
// The editor's status records in words, for hosts without an editor.
std::string EditorStatusLines(const EditorPlugin& plugin);

}  // namespace editor

}  // namespace osmivane
