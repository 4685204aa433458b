#pragma once
// Osmivane: the plug-in class, one object per instance on a track.
//
// Threads (the framework's lifecycle is stated at iplug::IPlugVST3):
// - audio thread: ProcessBlock, and the receive playout it runs;
// - UI thread: OnIdle every 20 ms, the editor, OnParamChangeUI, state save
//   and restore, initialize;
// - transport threads: each sender and receiver owns one, started and joined
//   by the idle work; they meet the audio thread only through AudioRings.
// Parameters are atomic doubles read by every thread without a lock; the text
// settings live under mSettingsMutex, the current preset name under
// mPresetMutex.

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
#include "platform/iplug/iplug_vst3.h"
#include "plugin/block_parameters.h"
#include "plugin/parameters.h"
#include "plugin/text_settings.h"
#include "transport/srt/apply_srt_url.h"
#include "transport/srt/local_addresses.h"
#include "transport/srt/network_interface.h"

namespace osmivane {

class Osmivane final : public iplug::IPlugVST3, private SrtUrlParameterSink {
 public:
  explicit Osmivane(const iplug::InstanceInfo& info);
  ~Osmivane() override;

  // ---- framework overrides
  int32_t getParamStringByValue(uint32_t paramId, double normalized, char16_t* string) override;
  std::string GetStatusLines() const override;
  // Audio thread: pass-through, send taps, receive playout, output guard.
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;

  // ---- services other parts call
  // Sets a parameter from the editor or from code so that the host hears of
  // it: begin, set, end. UI thread.
  void SetParameterAndInformHost(int paramIdx, double plainValue) override;
  // The current plain value of every parameter, in index order.
  std::vector<double> ParameterValues() const;
  // The group size chosen by "Channels" (0 = all the track or source has).
  int SelectedChannelCount() const;

  // Plain value of a parameter, and the reading rules: enumerations and
  // integers truncated, switches on from 0.5.
  double Value(int paramIdx) const { return GetParam(paramIdx)->Value(); }
  int IntValue(int paramIdx) const { return static_cast<int>(Value(paramIdx)); }
  bool IsOn(int paramIdx) const { return Value(paramIdx) >= 0.5; }

  // A typed or pasted srt:// address spread over the given texts (the
  // caller's copies, stored back under mSettingsMutex) and the port and
  // latency parameters. UI thread.
  void ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId, std::string& passphrase,
                   int portParamIdx, int latencyParamIdx);
  // This computer's IPv4 addresses, ranked for the listener's address row;
  // rebuilt at most every 3 s. A copy. UI thread.
  std::vector<NetworkInterface> LocalAddresses() { return mLocalAddresses.Addresses(); }
  // The address the listener's row shows: the chosen one while it exists,
  // else the best ranked. UI thread.
  std::string ListenAddress();
  void SetChosenListenAddress(std::string address) { mChosenListenAddress = std::move(address); }

  // The send taps of the two senders (each the first member of its sender).
  SendTap& NdiSendTap() { return mNdiSendTap; }
  SendTap& SrtSendTap() { return mSrtSendTap; }
  const SendTap& SrtSendTap() const { return mSrtSendTap; }

  bool OutputGuardEnabled() const { return mOutputGuard.enabled; }
  AudioRing& ReceiveRing() { return *mReceiveRing; }
  // The receive playout's shared counters (dropouts, ppm, receiving, trim).
  PlayoutState& Playout() { return mPlayout; }
  // What the receivers publish for the playout; they fill it as they run.
  ReceiveSource& Receivers() { return mReceiveSource; }
  // Editor: the receive output's peaks since the last take.
  std::array<float, 8> TakeReceivePeaks() { return TakePeaks(mReceivePeaks); }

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
  // SrtUrlParameterSink
  double ParameterMin(int paramIdx) const override { return GetParam(paramIdx)->GetMin(); }
  double ParameterMax(int paramIdx) const override { return GetParam(paramIdx)->GetMax(); }

  // ---- members, in construction order
  // The NDI and SRT senders land here; until then their taps stand alone,
  // fed by the audio thread and read by nobody.
  SendTap mNdiSendTap;
  bool mNdiNameClash = false;
  SendTap mSrtSendTap;
  std::mutex mSettingsMutex;
  SendSettings mSendSettings;
  ReceiveSettings mReceiveSettings;
  LocalAddressCache mLocalAddresses;
  std::string mChosenListenAddress;
  float mPassThroughGain = 1.0f;
  std::unique_ptr<AudioRing> mReceiveRing;
  PlayoutState mPlayout;
  // The two receivers, bound to mReceiveRing and mPlayout, land with the
  // receive transports and publish their stream facts here; the NDI finder
  // lease lands with the NDI receiver.
  ReceiveSource mReceiveSource;
  bool mReceiveActive = false;
  int mLastSourceGeneration = 0;
  double mLastTarget = -1.0;
  float mOutputFade = 0.0f;
  float mLastReceiveGain = 0.0f;
  PeakMeters mReceivePeaks{};
  BlockParameters mBlock;  // audio thread: the parameters as this block read them
  bool mPresetIo = false;
  bool mShowPassphrase = false;
  float mScreenScale = 1.0f;
  std::mutex mPresetMutex;
  std::string mCurrentPresetName;
  std::vector<double> mParamSnapshot;
  bool mPresetModified = false;
  bool mChunkModified = false;
  std::atomic<bool> mTakeSnapshot{false};
  std::optional<std::string> mPendingSaveName;
  std::array<int, 2> mStoredEditorSize{0, 0};
  OutputGuard mOutputGuard;
  // The update check (one per instance, shared pointer) lands with the
  // maker services.
  std::atomic<int> mAccentIndex{5};
  std::atomic<bool> mRebuildUI{false};
  int mBuiltSrtMode = -1;
  int mBuiltSrtCodec = -1;
  int mBuiltMode = -1;
  int mBuiltReceiveFrom = -1;
  int mBuiltReceiveSrtMode = -1;
  int mHostColour = -1;
  std::string mTrackLabel;
  std::string mInfoLine;
};

}  // namespace osmivane
