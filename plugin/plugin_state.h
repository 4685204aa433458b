#pragma once
// The plug-in object's own state, one type per owner: what only the audio
// thread touches, what only the user-interface thread touches, the single
// atomic values two threads share, the texts under their mutexes, and the
// host's functions set once. Each group states its rule once, here; the
// transports, rings and the playout carry their own rules at their types.
// The member names are those the plug-in has always used, now as fields.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/peak_meter.h"
#include "platform/iplug/reaper_host.h"
#include "plugin/accent_palette.h"
#include "plugin/block_parameters.h"
#include "plugin/text_settings.h"
#include "transport/ndi/ndi_finder.h"
#include "transport/srt/addresses/local_addresses.h"

namespace osmivane {

// Audio thread only: ProcessBlock and the receive playout it runs. No other
// thread reads or writes these, so nothing here is atomic or locked.
struct AudioThreadState {
  BlockParameters mBlock;  // the parameters as this block read them
  float mPassThroughGain = 1.0f;
  bool mReceiveActive = false;
  int mLastSourceGeneration = 0;
  double mLastTarget = -1.0;  // seconds
  float mOutputFade = 0.0f;
  float mLastReceiveGain = 0.0f;
};

// UI thread only: the idle work and the editor. Read and written without a
// lock; nothing else may touch them.
struct UiThreadState {
  srt::LocalAddressCache mLocalAddresses;
  std::string mChosenListenAddress;
  // Held while NDI receiving is chosen, so that the source list is there
  // (the transport control).
  std::optional<ndi::NdiFinderLease> mNdiFinderLease;
  bool mShowPassphrase = false;
  // The preset bar's save-as, parked for the idle work.
  std::optional<std::string> mPendingSaveName;
  int mHostColour = -1;  // 0xRRGGBB, -1 none
  std::string mTrackLabel;
  std::string mInfoLine;
};

// Shared between threads, each a single atomic value that one side writes
// and others read; no ordering between them is relied on, each is read once
// where it is used.
struct SharedValues {
  // Another instance of this process wants the same feed name: written by
  // the transport control, read by the editor and the status lines.
  std::atomic<bool> mNdiNameClash{false};
  // Raised by the audio thread (compare-and-exchange maximum), taken by the
  // editor (exchange).
  PeakMeters mReceivePeaks{};
  // Written by the idle work and the editor's resize, read by the state
  // chunk on the host's main thread.
  std::atomic<float> mScreenScale{1.0f};
  // Set by a state restore, taken by the idle work.
  std::atomic<bool> mTakeSnapshot{false};
  std::atomic<int> mAccentIndex{kDawColourAccent};
  std::atomic<bool> mRebuildUI{false};
  // Written by the layout on the UI thread, compared by OnParamChangeUI,
  // which state restores also run on the host's main thread.
  std::atomic<int> mBuiltSrtMode{-1};
  std::atomic<int> mBuiltSrtCodec{-1};
  std::atomic<int> mBuiltMode{-1};
  std::atomic<int> mBuiltReceiveFrom{-1};
  std::atomic<int> mBuiltReceiveSrtMode{-1};
};

// The text settings, only under mSettingsMutex: the editor writes them, the
// idle work hands them to the transports, the state chunk saves them.
struct SettingsTexts {
  mutable std::mutex mSettingsMutex;
  SendSettings mSendSettings;
  ReceiveSettings mReceiveSettings;
};

// The preset bookkeeping. The name only under mPresetMutex. The snapshot,
// both modified flags and the stored editor size are set by state restores on
// the host's main thread and by the idle work on the UI thread, always under
// mMarksMutex, which keeps each group of changes whole. Neither mutex is held
// across a call out of the plug-in.
struct PresetMarks {
  mutable std::mutex mPresetMutex;
  std::string mCurrentPresetName;
  mutable std::mutex mMarksMutex;
  std::vector<double> mParamSnapshot;
  bool mPresetModified = false;
  bool mChunkModified = false;
  std::array<int, 2> mStoredEditorSize{0, 0};
};

// REAPER's track functions: set once by initialize on the host's main
// thread, before the idle work starts; only read after.
struct ReaperFunctions {
  std::unique_ptr<iplug::ReaperHost> mReaper;
  bool (*mGetSetMediaTrackInfoString)(void* track, const char* name, char* buffer, bool set) = nullptr;
  double (*mGetMediaTrackInfoValue)(void* track, const char* name) = nullptr;
  void (*mColorFromNative)(int colour, int* red, int* green, int* blue) = nullptr;
};

}  // namespace osmivane
