#pragma once
// PluginInstance: one instance of a module's audio effect class, driven the
// way a DAW drives it: create the component, initialize it with the host
// context, find its edit controller (the same object for a single-component
// plug-in, else the controller class it names, initialised and connected),
// set the bus arrangements, set up processing, activate, process, and tear
// down in the reverse order.
//
// Threads: Process is the audio thread's; every other call is the main
// thread's, as a DAW makes them. Close or the destructor tears down; it must
// run before the module is unloaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst3abi/com.h"
#include "tools/vst3host/param_changes.h"
#include "tools/vst3host/vst3_module.h"

namespace osmivane::host {

class HostApplication;
class ComponentHandler;

struct ParamInfo {
  int32_t index = 0;
  v3_param_id id = 0;
  std::string name;
  std::string unit;
  int32_t steps = 0;
  double defaultNormalized = 0.0;
  int32_t flags = 0;
};

// One block of 32-bit audio for process(): one bus each way, input and
// output may be the same buffers.
struct AudioBlock {
  float* const* inputs = nullptr;
  int32_t inputChannels = 0;
  float* const* outputs = nullptr;
  int32_t outputChannels = 0;
  int32_t frames = 0;
  int32_t mode = V3_REALTIME;
  ParameterChanges* inputParams = nullptr;
  ParameterChanges* outputParams = nullptr;
  v3_process_context* context = nullptr;
};

// What the host tells the plug-in about its track: each field only when set.
struct ChannelContextInfo {
  std::optional<std::string> name;
  std::optional<int64_t> index;
  std::optional<uint32_t> colour;  // ARGB
};

class PluginInstance {
 public:
  static std::unique_ptr<PluginInstance> Create(const Vst3Module& module, const ClassInfo& cls,
                                                HostApplication& host, ComponentHandler& handler,
                                                std::string& error);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  bool SingleComponent() const { return mSingle; }
  const std::vector<ParamInfo>& Parameters() const { return mParams; }
  const ParamInfo* FindParam(v3_param_id id) const;
  std::optional<std::string> DisplayText(v3_param_id id, double normalized) const;
  std::optional<double> ValueForText(v3_param_id id, const std::string& text) const;
  std::optional<double> PlainToNormalized(v3_param_id id, double plain) const;
  std::optional<double> NormalizedToPlain(v3_param_id id, double normalized) const;
  double Normalized(v3_param_id id) const;
  bool SetNormalized(v3_param_id id, double normalized);

  // Equal input and output counts; false with the reason when refused.
  bool SetChannels(int channels, std::string& error);
  bool SetupProcessing(double rate, int32_t maxBlock, bool offline, std::string& error);
  bool SetActive(bool active);
  bool SetProcessing(bool processing);
  uint32_t LatencySamples() const;

  // False when the plug-in has no channel-context listener.
  bool SetChannelContext(const ChannelContextInfo& info);
  bool HasStatus() const { return static_cast<bool>(mStatus); }
  std::string StatusLines() const;

  // Osmivane's preset interface, when the plug-in offers it. The message box
  // (title, text, type 0 OK or 4 yes/no; returns 1 OK, 6 yes, 7 no) is called
  // on this thread while a preset command or an idle tick runs; it is
  // cleared when the instance closes.
  using MessageBox = std::function<int32_t(const std::string& title, const std::string& text, int32_t type)>;
  bool HasPresets() const { return static_cast<bool>(mPresets); }
  void SetMessageBox(MessageBox box);
  std::vector<std::string> PresetNames() const;
  // The plug-in's answer: 0 done, 1 no preset of that name, 2 parked for the
  // idle work, 3 not offered.
  int32_t RunPresetCommand(int32_t command, const std::string& name);

  // The component's state (and the controller's, for a separate one).
  std::optional<std::vector<uint8_t>> GetState(std::string& error) const;
  bool SetState(const std::vector<uint8_t>& bytes, std::string& error);
  std::optional<std::vector<uint8_t>> GetControllerState() const;
  bool SetControllerState(const std::vector<uint8_t>& bytes);

  // Audio thread.
  v3_result Process(const AudioBlock& block);

  // The interfaces themselves, for callers that test the ABI directly.
  v3_component** Component() const { return reinterpret_cast<v3_component**>(mComponent.Get()); }
  v3_audio_processor** Processor() const { return reinterpret_cast<v3_audio_processor**>(mProcessor.Get()); }
  v3_edit_controller** Controller() const { return reinterpret_cast<v3_edit_controller**>(mController.Get()); }

  // Tears down as the destructor does; returns the references the component
  // reports after the host's last release (0: it freed itself).
  uint32_t Close();

 private:
  PluginInstance() = default;
  bool Open(const Vst3Module& module, const ClassInfo& cls, HostApplication& host, ComponentHandler& handler,
            std::string& error);
  bool OpenSeparateController(const Vst3Module& module, HostApplication& host, std::string& error);
  void ReadParameters();

  vst3abi::ComPtr<v3_component_cpp> mComponent;
  vst3abi::ComPtr<v3_audio_processor_cpp> mProcessor;
  vst3abi::ComPtr<v3_edit_controller_cpp> mController;
  vst3abi::ComPtr<v3_connection_point_cpp> mComponentPoint;
  vst3abi::ComPtr<v3_connection_point_cpp> mControllerPoint;
  vst3abi::ComPtr<v3_osmivane_status_cpp> mStatus;
  vst3abi::ComPtr<v3_osmivane_presets_cpp> mPresets;
  MessageBox mMessageBox;
  bool mSingle = true;
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  bool mActive = false;
  bool mProcessing = false;
  bool mClosed = false;
  std::vector<ParamInfo> mParams;
};

}  // namespace osmivane::host
