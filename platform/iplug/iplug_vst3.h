#pragma once
// iplug::IPlugVST3: the framework base of a single-component VST3 plug-in.
//
// The plug-in derives from it, hands it its configuration and parameters and
// overrides the hooks below; it never sees the VST3 ABI, which lives in the
// binding (vst3/plugin_object.cpp, vst3/plugin_factory.cpp) alone.
//
// Lifecycle and threads, as the binding drives them:
// - Host main ("UI") thread: construction through the factory, initialize,
//   bus and processing setup, getState/setState (SerializeState,
//   UnserializeState), parameter changes from the host's controls
//   (OnParamChangeUI), OnIdle every 20 ms, destruction.
//   The idle timer runs on the host's run loop when the host offers one (from
//   its context, or from an open editor's frame); otherwise on a timer thread
//   of the binding's own. Either way the binding serialises OnIdle with every
//   other main-thread call into the plug-in, so this code may treat them as
//   one thread. The timer is stopped before the plug-in is destroyed.
// - Host audio thread: OnReset (when processing is set up or activated) and
//   ProcessBlock, with the parameter changes of that block applied first
//   (OnParamChange).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/iplug/channel_context.h"
#include "platform/iplug/host_context.h"
#include "platform/iplug/ibytechunk.h"
#include "platform/iplug/iparam.h"
#include "platform/iplug/iplug_config.h"
#include "platform/iplug/message_box.h"

namespace iplug {

using sample = double;

class IGraphics;

enum EParamSource { kHost, kPresetRecall, kUI, kUnknown };

// VST3 result codes the plug-in's VST3 overrides return.
enum : int32_t { kResultOk = 0, kInvalidArgument = 2 };

// A preset operation a scripted host asks for by name, and how it went.
enum class PresetCommand { kSave = 1, kSaveAs = 2, kLoad = 3, kDelete = 4 };
enum class PresetOutcome { kDone = 0, kNoSuchPreset = 1, kParked = 2, kUnsupported = 3 };

// What the format binding offers the plug-in for telling the host about edits.
class HostEditSink {
 public:
  virtual ~HostEditSink() = default;
  virtual void BeginEdit(uint32_t paramId) = 0;
  virtual void PerformEdit(uint32_t paramId, double normalized) = 0;
  virtual void EndEdit(uint32_t paramId) = 0;
};

class IPlugVST3 {
 public:
  // The id of the framework's own host-bypass parameter ('bpas').
  static constexpr uint32_t kBypassParamId = 0x62706173;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  virtual ~IPlugVST3();
  IPlugVST3(const IPlugVST3&) = delete;
  IPlugVST3& operator=(const IPlugVST3&) = delete;

  // ---- hooks the plug-in overrides
  virtual void OnParentWindowResize(int width, int height) {}
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown) {}
  // May change width and height; true when the editor may take the result.
  virtual bool ConstrainEditorResize(int& width, int& height) const { return true; }
  // Default: every parameter's value as a double.
  virtual bool SerializeState(IByteChunk& chunk) const;
  // Returns the position after what it read, or -1 when the chunk is broken.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos);
  virtual void OnIdle() {}
  virtual void OnReset() {}
  virtual void OnParamChange(int paramIdx) {}
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // VST3 plug-in base: the host context. The default keeps nothing.
  virtual int32_t initialize(const HostContext& context) { return kResultOk; }
  // VST3 edit controller: the display text of a normalised value, as UTF-16
  // into the host's 128-character string.
  virtual int32_t getParamStringByValue(uint32_t paramId, double normalized, char16_t* string);
  // For scripted hosts: the plug-in's state lines, UTF-8, one per line.
  virtual std::string GetStatusLines() const { return {}; }
  // For scripted hosts: the open editor's controls, one line each in attach
  // order. UI thread.
  virtual std::string DescribeEditorControls() const { return {}; }
  // For scripted hosts: the names of the user's presets, and one preset
  // operation by name, run as the editor's preset bar runs it. UI thread.
  virtual std::vector<std::string> PresetNames() { return {}; }
  virtual PresetOutcome RunPresetCommand(PresetCommand command, const std::string& name) {
    return PresetOutcome::kUnsupported;
  }

  // ---- parameters
  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int idx) { return mParams[static_cast<size_t>(idx)].get(); }
  const IParam* GetParam(int idx) const { return mParams[static_cast<size_t>(idx)].get(); }

  // ---- telling the host of a change made by the editor or by code (UI thread)
  void BeginInformHostOfParamChangeFromUI(int paramIdx);
  // Sets the parameter, runs OnParamChange and OnParamChangeUI (source kUI)
  // and tells the host the new value.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  void EndInformHostOfParamChangeFromUI(int paramIdx);

  // ---- processor state (any thread reads)
  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  bool GetRenderingOffline() const { return mRenderingOffline.load(std::memory_order_relaxed); }
  int NInChansConnected() const { return mInChannels.load(std::memory_order_relaxed); }
  int NOutChansConnected() const { return mOutChannels.load(std::memory_order_relaxed); }
  int GetLatency() const { return mConfig.latency; }
  // The host's channel context (track name, index and colour); a copy.
  ChannelContext GetChannelContext() const;

  const Config& GetConfig() const { return mConfig; }

  // ---- editor delegate
  std::function<IGraphics*()> mMakeGraphicsFunc;
  std::function<void(IGraphics*)> mLayoutFunc;
  int GetEditorWidth() const { return mEditorWidth.load(std::memory_order_relaxed); }
  int GetEditorHeight() const { return mEditorHeight.load(std::memory_order_relaxed); }
  void SetEditorSize(int width, int height);
  // The open editor's graphics object; none while no editor is open.
  IGraphics* GetUI() const { return mGraphics; }
  // A scripted host's message boxes (none: the editor's, else nowhere). Set
  // by the format binding.
  IMessageBoxes* GetMessageBoxes() const { return mMessageBoxes.load(std::memory_order_acquire); }
  void SetMessageBoxes(IMessageBoxes* boxes) { mMessageBoxes.store(boxes, std::memory_order_release); }
  // Resizes the open editor to a scale of its base size (the plug-in knows
  // its limits). Default: nothing.
  virtual void ResizeEditorToScale(float scale) {}
  // For the format binding: the editor it opened, null when it closed it.
  void SetUI(IGraphics* graphics) { mGraphics = graphics; }

  // ---- for the format binding only
  void SetHostEditSink(HostEditSink* sink) { mEditSink.store(sink, std::memory_order_release); }
  void SetSampleRate(double rate) { mSampleRate.store(rate, std::memory_order_relaxed); }
  void SetBlockSize(int frames) { mBlockSize.store(frames, std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
  void SetRenderingOffline(bool offline) { mRenderingOffline.store(offline, std::memory_order_relaxed); }
  void SetChannelConnections(int inputs, int outputs);
  void SetChannelContext(ChannelContext context);

 private:
  Config mConfig;
  std::vector<std::unique_ptr<IParam>> mParams;
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{512};
  std::atomic<bool> mBypassed{false};
  std::atomic<bool> mRenderingOffline{false};
  std::atomic<int> mInChannels{2};
  std::atomic<int> mOutChannels{2};
  std::atomic<int> mEditorWidth{0};
  std::atomic<int> mEditorHeight{0};
  IGraphics* mGraphics = nullptr;
  std::atomic<IMessageBoxes*> mMessageBoxes{nullptr};
  std::atomic<HostEditSink*> mEditSink{nullptr};
  mutable std::mutex mChannelContextMutex;
  ChannelContext mChannelContext;
};

// Text conversion at the VST3 boundary.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits);
// Copies text into a fixed UTF-16 buffer of `units` units, always terminated.
void CopyToUtf16(const std::string& text, char16_t* out, size_t units);

}  // namespace iplug
