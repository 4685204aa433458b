#pragma once
// PluginInstance: one instance of a module's audio effect class, driven the
// way a DAW drives it: create the component, initialize it with the host
// context, find its edit controller (the same object for a single-component
// plug-in, else the controller class it names, initialised and connected),
// set the bus arrangements, set up processing, activate, process, and tear
// down in the reverse order.
//
// Threads: Process is the audio thread's; every other call is the main
// thread's, as a DAW makes them. The destructor tears down; it must run
// before the module is unloaded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/com.h"
#include "tools/host/vst3_module.h"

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

  // The component's state (and the controller's, for a separate one).
  std::optional<std::vector<uint8_t>> GetState(std::string& error) const;
  bool SetState(const std::vector<uint8_t>& bytes, std::string& error);
  std::optional<std::vector<uint8_t>> GetControllerState() const;
  bool SetControllerState(const std::vector<uint8_t>& bytes);

  // Audio thread.
  v3_result Process(v3_process_data& data) { return mProcessor->proc.process(mProcessor.Get(), &data); }

 private:
  PluginInstance() = default;
  bool Open(const Vst3Module& module, const ClassInfo& cls, HostApplication& host, ComponentHandler& handler,
            std::string& error);
  bool OpenSeparateController(const Vst3Module& module, HostApplication& host, std::string& error);
  void ReadParameters();
  void Teardown();

  ComPtr<v3_component_cpp> mComponent;
  ComPtr<v3_audio_processor_cpp> mProcessor;
  ComPtr<v3_edit_controller_cpp> mController;
  ComPtr<v3_connection_point_cpp> mComponentPoint;
  ComPtr<v3_connection_point_cpp> mControllerPoint;
  ComPtr<v3_osmivane_status_cpp> mStatus;
  bool mSingle = true;
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  bool mActive = false;
  bool mProcessing = false;
  std::vector<ParamInfo> mParams;
};

}  // namespace osmivane::host
