#pragma once
// PluginObject: the single-component VST3 object that serves one plug-in
// instance to the host: component, audio processor, edit controller, the
// channel-context listener and our status interface, sharing one reference
// count. It owns the plug-in (iplug::IPlugVST3) and its idle timer.
//
// Threads: process() is the host's audio thread and takes no lock. Every
// other entry point, and the idle tick, runs under mUiMutex, so the plug-in
// sees its main-thread calls and its idle work as one thread even when the
// idle timer is a thread of our own.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/iplug/iplug_vst3.h"
#include "platform/vst3abi/com.h"
#include "platform/iplug/vst3/idle_timer.h"

namespace iplug::vst3 {

class PluginObject final : public HostEditSink {
 public:
  // Takes ownership of the plug-in. The object starts with one reference.
  explicit PluginObject(std::unique_ptr<IPlugVST3> plugin);
  ~PluginObject() override;

  // query_interface on the object as a whole.
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t Ref() { return ++mRefs; }
  uint32_t Unref();

  // HostEditSink
  void BeginEdit(uint32_t paramId) override;
  void PerformEdit(uint32_t paramId, double normalized) override;
  void EndEdit(uint32_t paramId) override;

  // The component face, handed to the host by the factory.
  void* ComponentFace() { return &mComponent; }

  // ---- for the editor view
  IPlugVST3& Plugin() { return *mPlugin; }
  std::recursive_mutex& UiMutex() { return mUiMutex; }
  // Runs the idle timer on runLoop (an open editor's frame), or, with null,
  // where it ran before: the host context's run loop or a thread of our own.
  // Not under the UI lock.
  void RunIdleOn(v3_run_loop** runLoop);

 private:
  template <typename T>
  using FaceOf = vst3abi::Face<T, PluginObject>;

  struct Tables;

  // plug-in base
  v3_result Initialize(v3_funknown** context);
  v3_result Terminate();
  // component
  int32_t BusCount(int32_t mediaType, int32_t direction) const;
  v3_result BusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result SetActive(bool active);
  v3_result SetState(v3_bstream** stream);
  v3_result GetState(v3_bstream** stream);
  // audio processor
  v3_result SetBusArrangements(v3_speaker_arrangement* inputs, int32_t numInputs,
                               v3_speaker_arrangement* outputs, int32_t numOutputs);
  v3_result GetBusArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
  v3_result SetupProcessing(const v3_process_setup* setup);
  v3_result Process(v3_process_data* data);
  // edit controller
  v3_result ParameterInfo(int32_t index, v3_param_info* info) const;
  v3_result StringForValue(v3_param_id id, double normalized, int16_t* out);
  v3_result ValueForString(v3_param_id id, const int16_t* text, double* out) const;
  double ToPlain(v3_param_id id, double normalized) const;
  double ToNormalized(v3_param_id id, double plain) const;
  double GetNormalized(v3_param_id id) const;
  v3_result SetNormalized(v3_param_id id, double normalized);
  v3_result SetComponentHandler(v3_component_handler** handler);
  // channel context
  v3_result SetChannelContextInfos(v3_attribute_list** list);
  // status
  int32_t StatusLines(char* buffer, int32_t size) const;
  // presets
  void SetMessageBox(v3_osmivane_message_box_show show, void* context);
  int32_t PresetNames(char* buffer, int32_t size) const;
  int32_t RunPresetCommand(int32_t command, const char* name);

  void ApplyParameterChanges(v3_param_changes** changes);
  void RunBlock(v3_audio_bus_buffers* in, v3_audio_bus_buffers* out, int32_t offset, int32_t frames);
  void Tick();
  const IParam* ParamOf(v3_param_id id) const;

  FaceOf<v3_component_cpp> mComponent;
  FaceOf<v3_audio_processor_cpp> mProcessor;
  FaceOf<v3_edit_controller_cpp> mController;
  FaceOf<v3_process_context_requirements_cpp> mContextRequirements;
  FaceOf<v3_channel_context_info_listener_cpp> mChannelListener;
  FaceOf<v3_osmivane_status_cpp> mStatus;
  FaceOf<v3_osmivane_presets_cpp> mPresets;

  // The scripted host's message boxes, handed to the plug-in while set.
  class HostMessageBoxes final : public IMessageBoxes {
   public:
    v3_osmivane_message_box_show show = nullptr;
    void* context = nullptr;
    EMsgBoxResult ShowMessageBox(const char* text, const char* title, EMsgBoxType type) override;
  };
  HostMessageBoxes mHostMessageBoxes;

  std::atomic<uint32_t> mRefs{1};
  std::unique_ptr<IPlugVST3> mPlugin;
  mutable std::recursive_mutex mUiMutex;
  IdleTimer mIdleTimer;
  bool mInitialized = false;
  v3_funknown** mHostContext = nullptr;
  v3_component_handler** mHandler = nullptr;
  std::vector<int> mChannelCounts;  // the layouts offered, channels per side
  int mChannels = 2;                // current arrangement, in = out
  v3_speaker_arrangement mArrangement = V3_SPEAKER_L | V3_SPEAKER_R;
  // audio thread scratch: 8 channels each way, max block frames
  int32_t mScratchFrames = 0;
  std::vector<sample> mScratch;
  sample* mIn[8] = {};
  sample* mOut[8] = {};
};

// Parses a channel I/O string such as "1-1 2-2" into the counts offered where
// inputs equal outputs.
std::vector<int> ParseChannelCounts(const std::string& channelIO);

}  // namespace iplug::vst3
