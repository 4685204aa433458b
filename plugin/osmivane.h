#pragma once
// Osmivane: the plug-in class, one object per instance on a track.
//
// Threads (the framework's lifecycle is stated at iplug::IPlugVST3):
// - audio thread: ProcessBlock, and the receive playout it runs;
// - UI thread: OnIdle every 20 ms, the editor, OnParamChangeUI, state save
//   and restore, initialize;
// - transport threads: each sender and receiver owns one, started and joined
//   by the idle work; they meet the audio thread only through AudioRings.
// Parameters are atomic doubles read by every thread without a lock. The
// object's own state is grouped by owner, each group a type that states its
// rule (plugin_state.h): mAudio (audio thread only), mUi (UI thread only),
// mShared (single atomics), mTexts (under its settings mutex), mPresets
// (under its preset and marks mutexes), mHost (set once by initialize).

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/output_guard.h"
#include "engine/peak_meter.h"
#include "engine/playout_state.h"
#include "engine/receive_source.h"
#include "engine/send_tap.h"
#include "platform/iplug/icolor.h"
#include "platform/iplug/iplug_vst3.h"
#include "platform/iplug/reaper_host.h"
#include "plugin/accent_palette.h"
#include "plugin/block_parameters.h"
#include "plugin/editor_plugin.h"
#include "plugin/parameters.h"
#include "plugin/plugin_state.h"
#include "plugin/plugin_identity.h"
#include "plugin/text_settings.h"
#include "services/presets/preset_format.h"
#include "services/updates/update_check.h"
#include "transport/ndi/ndi_finder.h"
#include "transport/ndi/ndi_receiver.h"
#include "transport/ndi/ndi_sender.h"
#include "transport/srt/srt_receiver.h"
#include "transport/srt/addresses/local_addresses.h"
#include "transport/srt/addresses/network_interface.h"
#include "transport/srt/srt_sender.h"

namespace osmivane {

struct StateRecord;
struct StateRead;

// What a state chunk is written or read for: the host's project keeps the
// passphrases, a preset leaves them out.
enum class StateUse { kProject, kPreset };

class Osmivane final : public iplug::IPlugVST3, public EditorPlugin {
 public:
  explicit Osmivane(const iplug::InstanceInfo& info);
  ~Osmivane() override;

  // ---- framework overrides
  int32_t getParamStringByValue(uint32_t paramId, double normalized, char16_t* string) override;
  std::string GetStatusLines() const override;
  // The open editor's controls in words (editor_link.cpp).
  std::string DescribeEditorControls() const override;
  // Audio thread: pass-through, send taps, receive playout, output guard.
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  // host_integration.cpp: looks up REAPER's track functions, then the
  // framework's own initialize. Host main thread, before processing.
  int32_t initialize(const iplug::HostContext& context) override;
  // idle_work.cpp
  void OnIdle() override;
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;
  bool ConstrainEditorResize(int& width, int& height) const override;
  void OnParentWindowResize(int width, int height) override;
  // state_chunk.cpp: host main thread or UI thread, never the audio thread.
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // ---- services other parts call
  // Sets a parameter from the editor or from code so that the host hears of
  // it: begin, set, end. UI thread.
  void SetParameterAndInformHost(int paramIdx, double plainValue) override;
  // The current plain value of every parameter, in index order.
  std::vector<double> ParameterValues() const;
  // The group size chosen by "Channels" (0 = all the track or source has).
  int SelectedChannelCount() const override;

  // ---- text settings (text_settings.cpp): copies, under mTexts.mSettingsMutex
  SendSettings GetSendSettings() const override;
  void SetSendSettings(const SendSettings& settings) override;
  ReceiveSettings GetReceiveSettings() const override;
  void SetReceiveSettings(const ReceiveSettings& settings) override;

  // ---- host integration (host_integration.cpp); any thread
  // The NDI feed name the host's track suggests, "Osmivane" without one.
  std::string FeedNameFromHost() const override;
  // The host track's colour as 0xRRGGBB, or -1 when the host gives none.
  int HostColour() const;
  // The accent colour: the chosen palette entry, or the host colour brought
  // to a readable brightness.
  iplug::IColor AccentColor(int alpha) const override;
  int AccentIndex() const override { return mShared.mAccentIndex.load(); }
  // The accent menu's choice; asks for a rebuild when it changed.
  void SetAccentIndex(int index) override;

  // ---- preset bookkeeping (state_chunk.cpp)
  std::string CurrentPresetName() const override;
  bool PresetModified() const override;
  // Resets the preset marks to `modified`: the next idle tick takes a new
  // snapshot and carries the mark over.
  void ResetPresetMarks(bool modified);
  std::array<int, 2> StoredEditorSize() const;

  // ---- the state chunk for a use (state_chunk.cpp). A preset's state carries
  // no passphrases, and reading one keeps the current passphrases; the use
  // travels with the call, so a host saving its project on another thread at
  // the same time still writes them.
  bool WriteStateChunk(iplug::IByteChunk& chunk, StateUse use) const;
  int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, StateUse use);

  // ---- preset operations (preset_operations.cpp), UI thread. Their failures
  // and the replace question go to the message boxes (GetMessageBoxes);
  // without any, errors are dropped and the question counts as no.
  // The user's presets, sorted by name; empty when the folder cannot be read.
  std::vector<PresetRecord> ListUserPresets() const;
  // The first listed preset of exactly that name.
  std::optional<PresetRecord> FindUserPreset(const std::string& name) const override;
  void LoadPreset(const PresetRecord& record) override;
  // Saves the current state as a preset of that name; with `ask`, asks
  // before replacing an existing preset of that name.
  void SavePreset(const std::string& name, bool ask);
  // The preset bar's save request: a new name or the current preset's saves
  // at once; another existing preset's name is parked for the idle work,
  // which asks before replacing. True when parked.
  bool RequestPresetSave(const std::string& name) override;
  void DeletePreset(const PresetRecord& record) override;
  // For scripted hosts, by name.
  std::vector<std::string> PresetNames() override;
  iplug::PresetOutcome RunPresetCommand(iplug::PresetCommand command, const std::string& name) override;

  // ---- what the idle work last showed (UI thread)
  const std::string& TrackLabel() const { return mUi.mTrackLabel; }
  std::string InfoLine() const override { return mUi.mInfoLine; }
  int FollowedHostColour() const { return mUi.mHostColour; }
  bool RebuildPending() const { return mShared.mRebuildUI.load(); }
  float ScreenScale() const { return mShared.mScreenScale.load(); }
  // The screen scale the host reports for its window (an open editor then
  // reports its own on every tick).
  void SetScreenScale(float scale) {
    if (scale > 0.0f) mShared.mScreenScale.store(scale);
  }
  // The title the editor shows for the track label, and the information
  // line's text.
  std::string TitleText() const override;
  std::string InfoLineText() const;
  // The host-integration and preset lines of GetStatusLines.
  std::string HostStatusLines() const;
  // The receiver's and the playout's lines of GetStatusLines.
  std::string ReceiveStatusLines() const;
  // The transports' lines of GetStatusLines (transport_control.cpp).
  std::string TransportStatusLines() const;
  const ndi::NdiSender& NdiSendTransport() const override { return mNdiSender; }
  ndi::NdiSender& NdiSendTransport() override { return mNdiSender; }
  // True while another instance of this process wants the same feed name.
  bool NdiNameClash() const override { return mShared.mNdiNameClash.load(); }
  const srt::SrtSender& SrtSendTransport() const override { return mSrtSender; }
  srt::SrtSender& SrtSendTransport() override { return mSrtSender; }
  // The editor's status records in words, for hosts without an editor
  // (editor_link.cpp).
  std::string EditorStatusLines() const;
  // The SRT receiver's lines of GetStatusLines.
  std::string SrtReceiveStatusLines() const;
  // The receive SRT parameters and texts as the SRT receiver takes them.
  srt::SrtSettings ReceiveSrtSettings(const ReceiveSettings& texts) const;

  // Plain value of a parameter, and the reading rules: enumerations and
  // integers truncated, switches on from 0.5.
  double Value(int paramIdx) const override { return GetParam(paramIdx)->Value(); }
  int IntValue(int paramIdx) const override { return static_cast<int>(Value(paramIdx)); }
  bool IsOn(int paramIdx) const override { return Value(paramIdx) >= 0.5; }
  const iplug::IParam& Parameter(int paramIdx) const override { return *GetParam(paramIdx); }
  int ConnectedInputs() const override { return NInChansConnected(); }
  int ConnectedOutputs() const override { return NOutChansConnected(); }
  double HostSampleRate() const override { return GetSampleRate(); }

  // A typed or pasted srt:// address spread over the given texts (the
  // caller's copies, stored back under mTexts.mSettingsMutex) and the port and
  // latency parameters. UI thread.
  void ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId, std::string& passphrase,
                   int portParamIdx, int latencyParamIdx) override;
  // This computer's IPv4 addresses, ranked for the listener's address row;
  // rebuilt at most every 3 s. A copy. UI thread.
  std::vector<srt::NetworkInterface> LocalAddresses() override { return mUi.mLocalAddresses.Addresses(); }
  // The address the listener's row shows: the chosen one while it exists,
  // else the best ranked. UI thread.
  std::string ListenAddress() override;
  void SetChosenListenAddress(std::string address) override { mUi.mChosenListenAddress = std::move(address); }

  // The send taps of the two senders (each the first member of its sender).
  SendTap& NdiSendTap() override { return mNdiSender.Tap(); }
  SendTap& SrtSendTap() override { return mSrtSender.Tap(); }
  const SendTap& SrtSendTap() const override { return mSrtSender.Tap(); }

  bool OutputGuardEnabled() const { return mOutputGuard.enabled; }
  AudioRing& ReceiveRing() { return *mReceiveRing; }
  // The receive playout's shared counters (dropouts, ppm, receiving, trim).
  PlayoutState& Playout() override { return mPlayout; }
  const PlayoutState& Playout() const override { return mPlayout; }
  // What the receivers publish for the playout; they fill it as they run.
  ReceiveSource& Receivers() { return mReceiveSource; }
  const ndi::NdiReceiver& NdiReceiveTransport() const override { return mNdiReceiver; }
  const srt::SrtReceiver& SrtReceiveTransport() const override { return mSrtReceiver; }
  // Editor: the receive output's peaks since the last take.
  std::array<float, 8> TakeReceivePeaks() override { return TakePeaks(mShared.mReceivePeaks); }

  // ---- the editor (editor_link.cpp, editor_scale.cpp); UI thread
  // Builds the whole editor into an empty graphics: the editor library's
  // layout, given this plug-in.
  void LayoutEditor(iplug::IGraphics* g);
  // The shared show-passphrase flag of both passphrase fields.
  bool PassphraseShown() const override { return mUi.mShowPassphrase; }
  void SetPassphraseShown(bool shown) override { mUi.mShowPassphrase = shown; }
  quorvellan::updates::UpdateCheck* Updates() const override { return mUpdateCheck.get(); }
  // What the layout was built for; OnParamChangeUI compares them.
  void SetBuiltMode(int mode) override { mShared.mBuiltMode.store(mode); }
  void SetBuiltReceiveKeys(int receiveFrom, int receiveSrtMode) override {
    mShared.mBuiltReceiveFrom.store(receiveFrom);
    mShared.mBuiltReceiveSrtMode.store(receiveSrtMode);
  }
  void SetBuiltSendKeys(int srtMode, int srtCodec) override {
    mShared.mBuiltSrtMode.store(srtMode);
    mShared.mBuiltSrtCodec.store(srtCodec);
  }
  // Resizes an open editor to scale s (kept within 0.75..2 and the size
  // rules); nothing while the editor is closed.
  void ResizeEditorToScale(float s) override;
  // The open editor's scale, else the remembered size's, else 1.
  float EditorScale() const override;

  // The editor's draw scale for a window of width x height on a screen of
  // the given scale: the largest that fits the 880 x 562 layout, 1 when that
  // is not above 0.
  static float EditorScale(int width, int height, float screenScale);

 private:
  void InitParameters();
  BlockParameters ReadBlockParameters() const;
  // Audio thread: plays the receive ring into the outputs (active), or lets
  // the received output fade out after Receive mode was left (not active).
  void RenderReceive(double** outputs, int nOut, int n, bool active);

  // Transport control, run first by every idle tick (transport_control.cpp),
  // in this order.
  void SyncReceivers();
  void SyncNdiSender();
  void SyncSrtSender();
  // preset_operations.cpp
  iplug::EMsgBoxResult ShowMessageBox(const std::string& text, const char* title, iplug::EMsgBoxType type) const;
  bool PresetWasModified() const;
  void InformHostOfEveryParameter();
  void RestorePresetScale();
  // The editor's side of the idle work (editor_link.cpp); reached only while
  // an editor is open.
  float EditorScreenScale() const;
  float EditorDrawScale() const;
  // True while a text entry, menu or message box is open: a rebuild then
  // would pull the control from under it.
  bool EditorRebuildBlocked() const;
  void RebuildEditor();
  void SetAllEditorControlsDirty();
  void ResizeEditorGraphics(float drawScale);
  // idle_work.cpp
  void FollowHostColour();
  void TakeRebuildRequest();
  void UpdateTrackLabel();
  void RunPendingSave();
  void UpdatePresetModified();
  void UpdateInfoLine();
  std::string TrackLabelFromHost() const;
  // host_integration.cpp
  void* ReaperTrack() const;
  std::optional<std::string> ReaperTrackName(void* track) const;
  // state_chunk.cpp
  void RestoreEditorSize(int width, int height);
  // Applies a record read from a chunk, as far as `read` reached.
  int ApplyState(StateRecord& record, const StateRead& read, StateUse use);
  // editor_link.cpp
  void SendEditorCurrentValues();
  // The open editor's controls on that parameter show its current value.
  void ShowParamInEditor(int paramIdx);

  // ---- members, in construction order. The transports, the ring and the
  // playout carry their thread rules at their own types; the plug-in's own
  // state is grouped by the thread that owns it (plugin_state.h).
  ndi::NdiSender mNdiSender;
  srt::SrtSender mSrtSender{kMakerName};
  SettingsTexts mTexts;
  std::unique_ptr<AudioRing> mReceiveRing;
  PlayoutState mPlayout;
  // What the receivers publish of their streams for the playout.
  ReceiveSource mReceiveSource;
  // The two receivers write mReceiveRing and publish in mReceiveSource, one
  // at a time: the transport control stops one before it starts the other.
  ndi::NdiReceiver mNdiReceiver{mReceiveRing.get(), &mPlayout, &mReceiveSource};
  srt::SrtReceiver mSrtReceiver{mReceiveRing.get(), &mPlayout, &mReceiveSource};
  AudioThreadState mAudio;
  UiThreadState mUi;
  SharedValues mShared;
  PresetMarks mPresets;
  OutputGuard mOutputGuard;
  // Made by the constructor, released by the destructor after the
  // transports; its worker runs on its own thread. The editor reads it on the
  // UI thread through its own lock.
  std::shared_ptr<quorvellan::updates::UpdateCheck> mUpdateCheck;
  ReaperFunctions mHost;
};

}  // namespace osmivane
