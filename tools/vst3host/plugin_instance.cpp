/*
 * Drives a plug-in's component, processor and edit controller through their function tables. Open
 * collects the interfaces step by step and stops at the first required one that is missing or
 * refuses; flags record what was initialized, so Close can also undo a partly opened instance.
 * Parameter calls go to mController, bus, activation and state calls to mComponent, and audio goes
 * to mProcessor. mSingle tells whether controller and component are one object, which decides who
 * is initialized, terminated and given state. State crosses the boundary in a MemoryStream made
 * for one call.
 */
#include "tools/vst3host/plugin_instance.h"

#include "platform/vst3abi/speaker_arrangement.h"

#include <bit>

#include "tools/vst3host/attribute_list.h"
#include "tools/vst3host/component_handler.h"
#include "tools/vst3host/host_application.h"
#include "tools/vst3host/memory_stream.h"
#include "tools/vst3host/text.h"

namespace osmivane::host {
namespace {


// An all-zero class id counts as no controller, even if the component reports success in giving
// it.
bool IsZeroId(const v3_tuid id) {
  for (int i = 0; i < 16; ++i) {
    if (id[i] != 0) return false;
  }
  return true;
}

// A text the plug-in copies into a buffer and whose full length it gives:
// asked once for the length, then copied.
template <typename Get>
std::string CopiedText(Get get) {
  // The buffer has one byte more than the reported length, for a terminating zero. The result is
  // cut to the smaller of the two answers: with a first answer of 5, a second of 7 yields 5 bytes
  // and a second of 3 yields 3. A negative second answer yields an empty text.
  const int32_t size = get(nullptr, 0);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  const int32_t got = get(text.data(), static_cast<int32_t>(text.size()));
  text.resize(static_cast<size_t>(std::max<int32_t>(0, std::min<int32_t>(got, size))));
  return text;
}

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::Create(const Vst3Module& module, const ClassInfo& cls,
                                                       HostApplication& host, ComponentHandler& handler,
                                                       std::string& error) {
  std::unique_ptr<PluginInstance> instance(new PluginInstance());
  if (!instance->Open(module, cls, host, handler, error)) return nullptr;  // the destructor tears down
  return instance;
}

bool PluginInstance::Open(const Vst3Module& module, const ClassInfo& cls, HostApplication& host,
                          ComponentHandler& handler, std::string& error) {
  mComponent = vst3abi::ComPtr<v3_component_cpp>::Adopt(module.CreateInstance(cls.classId, v3_component_iid));
  if (!mComponent) {
    error = "the factory cannot create an instance of class \"" + cls.name + "\"";
    return false;
  }
  if (mComponent->base.initialize(mComponent.Get(), host.Interface()) != V3_OK) {
    error = "the component of \"" + cls.name + "\" fails to initialize";
    return false;
  }
  // Set only once initialize has succeeded, because Close calls terminate on the strength of this
  // flag. A component that failed to initialize is released without terminate.
  mComponentInitialized = true;
  mProcessor = mComponent.Query<v3_audio_processor_cpp>(v3_audio_processor_iid);
  if (!mProcessor) {
    error = "\"" + cls.name + "\" has no audio processor";
    return false;
  }
  // A component that answers for the controller interface itself is a single-component plug-in.
  // mControllerInitialized then stays false, since that one object has already been initialized as
  // the component and must be terminated only once.
  mController = mComponent.Query<v3_edit_controller_cpp>(v3_edit_controller_iid);
  mSingle = static_cast<bool>(mController);
  if (!mSingle && !OpenSeparateController(module, host, error)) return false;
  if (mController->ctrl.set_component_handler(mController.Get(),
                                              static_cast<v3_component_handler**>(handler.Interface())) !=
      V3_OK) {
    error = "the edit controller refuses the component handler";
    return false;
  }
  // Both interfaces are optional: a null pointer here makes HasStatus or HasPresets false and does
  // not fail the opening.
  mStatus = mComponent.Query<v3_osmivane_status_cpp>(v3_osmivane_status_iid);
  mPresets = mComponent.Query<v3_osmivane_presets_cpp>(v3_osmivane_presets_iid);
  ReadParameters();
  return true;
}

// A controller of its own class: create it, initialize it, connect the two
// sides through their connection points and hand it the component's state.
bool PluginInstance::OpenSeparateController(const Vst3Module& module, HostApplication& host, std::string& error) {
  v3_tuid controllerId{};
  if (mComponent->comp.get_controller_class_id(mComponent.Get(), controllerId) != V3_OK || IsZeroId(controllerId)) {
    error = "the component offers no edit controller";
    return false;
  }
  mController = vst3abi::ComPtr<v3_edit_controller_cpp>::Adopt(module.CreateInstance(controllerId, v3_edit_controller_iid));
  if (!mController) {
    error = "the factory cannot create the edit controller " + HexId(controllerId);
    return false;
  }
  if (mController->base.initialize(mController.Get(), host.Interface()) != V3_OK) {
    error = "the edit controller fails to initialize";
    return false;
  }
  mControllerInitialized = true;
  mComponentPoint = mComponent.Query<v3_connection_point_cpp>(v3_connection_point_iid);
  mControllerPoint = mController.Query<v3_connection_point_cpp>(v3_connection_point_iid);
  // Messages run both ways, so each side is told about the other. A plug-in that lacks a
  // connection point on either side still opens, just unconnected.
  if (mComponentPoint && mControllerPoint) {
    mComponentPoint->point.connect(mComponentPoint.Get(), reinterpret_cast<v3_connection_point**>(mControllerPoint.Get()));
    mControllerPoint->point.connect(mControllerPoint.Get(), reinterpret_cast<v3_connection_point**>(mComponentPoint.Get()));
  }
  // Gives the new controller the component's current values, so both sides start out equal. The
  // controller reads from a second stream because that one starts at position 0, while the first
  // has just been written to. A component that gives no state skips this step without failing the
  // opening.
  MemoryStream state;
  if (mComponent->comp.get_state(mComponent.Get(), static_cast<v3_bstream**>(state.Interface())) == V3_OK) {
    MemoryStream copy(state.Bytes());
    mController->ctrl.set_component_state(mController.Get(), static_cast<v3_bstream**>(copy.Interface()));
  }
  return true;
}

PluginInstance::~PluginInstance() {
  if (!mClosed) Close();
}

// Works back from the running state to the bare component: stop processing, deactivate,
// disconnect, withdraw the host's callbacks, terminate the controller, then the component. Every
// step is guarded by its own flag or pointer, so this also serves an Open that failed halfway.
// terminate has to come after the other calls, as the objects are not to be used once it has run.
uint32_t PluginInstance::Close() {
  mClosed = true;
  if (mProcessing) SetProcessing(false);
  if (mActive) SetActive(false);
  if (mComponentPoint && mControllerPoint) {
    mComponentPoint->point.disconnect(mComponentPoint.Get(), reinterpret_cast<v3_connection_point**>(mControllerPoint.Get()));
    mControllerPoint->point.disconnect(mControllerPoint.Get(), reinterpret_cast<v3_connection_point**>(mComponentPoint.Get()));
  }
  mComponentPoint.Reset();
  mControllerPoint.Reset();
  mStatus.Reset();
  // The plug-in holds this instance as the context of the message box, so the callback is
  // withdrawn before the instance can go away.
  if (mPresets) mPresets->presets.set_message_box(mPresets.Get(), nullptr, nullptr);
  mPresets.Reset();
  if (mController) mController->ctrl.set_component_handler(mController.Get(), nullptr);
  if (mControllerInitialized) mController->base.terminate(mController.Get());
  mController.Reset();
  mProcessor.Reset();
  if (mComponentInitialized) mComponent->base.terminate(mComponent.Get());
  mComponentInitialized = mControllerInitialized = false;
  // The host's other interface pointers are released by now, so a count above 0 means that
  // something else still holds the component.
  return mComponent.Reset();
}

// Describes the block in structs on the stack that only point at the caller's buffers, so no
// samples are copied, and what the plug-in gets is valid for the length of the call. The
// const_casts drop the const of the pointer arrays, which the ABI's field type does not carry.
// Parameter lists that the block lacks stay null. The sample size has to match the one agreed in
// SetupProcessing.
v3_result PluginInstance::Process(const AudioBlock& block) {
  v3_audio_bus_buffers in{};
  in.num_channels = block.inputChannels;
  in.channel_buffers_32 = const_cast<float**>(block.inputs);
  v3_audio_bus_buffers out{};
  out.num_channels = block.outputChannels;
  out.channel_buffers_32 = const_cast<float**>(block.outputs);
  v3_process_data data{};
  data.process_mode = block.mode;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = block.frames;
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &in;
  data.outputs = &out;
  if (block.inputParams) data.input_params = static_cast<v3_param_changes**>(block.inputParams->Interface());
  if (block.outputParams) data.output_params = static_cast<v3_param_changes**>(block.outputParams->Interface());
  data.ctx = block.context;
  return mProcessor->proc.process(mProcessor.Get(), &data);
}

void PluginInstance::ReadParameters() {
  mParams.clear();
  const int32_t count = mController->ctrl.get_parameter_count(mController.Get());
  for (int32_t i = 0; i < count; ++i) {
    v3_param_info info{};
    // A parameter whose info call fails is left out, so positions in mParams can differ from the
    // plug-in's own. If index 1 of three fails, mParams holds two entries whose index fields are 0
    // and 2.
    if (mController->ctrl.get_parameter_info(mController.Get(), i, &info) != V3_OK) continue;
    ParamInfo p;
    p.index = i;
    p.id = info.param_id;
    p.name = Utf16ToUtf8(info.title, 128);
    p.unit = Utf16ToUtf8(info.units, 128);
    p.steps = info.step_count;
    p.defaultNormalized = info.default_normalised_value;
    p.flags = info.flags;
    mParams.push_back(std::move(p));
  }
}

// Searches by parameter id, not by index. The pointer leads into mParams, so it must not be kept
// beyond the life of the instance.
const ParamInfo* PluginInstance::FindParam(v3_param_id id) const {
  for (const ParamInfo& p : mParams) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::optional<std::string> PluginInstance::DisplayText(v3_param_id id, double normalized) const {
  v3_str_128 text{};
  if (mController->ctrl.get_parameter_string_for_value(mController.Get(), id, normalized, text) != V3_OK) {
    return std::nullopt;
  }
  return Utf16ToUtf8(text, 128);
}

std::optional<double> PluginInstance::ValueForText(v3_param_id id, const std::string& text) const {
  // The plug-in's table may leave this entry null, so it is checked before the call. The caller
  // sees the same empty result as for a text the plug-in cannot convert.
  if (mController->ctrl.get_parameter_value_for_string == nullptr) return std::nullopt;
  int16_t wide[128] = {};
  CopyUtf16(text, wide, 128);
  double value = 0.0;
  if (mController->ctrl.get_parameter_value_for_string(mController.Get(), id, wide, &value) != V3_OK) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> PluginInstance::PlainToNormalized(v3_param_id id, double plain) const {
  if (mController->ctrl.plain_parameter_to_normalised == nullptr) return std::nullopt;
  return mController->ctrl.plain_parameter_to_normalised(mController.Get(), id, plain);
}

std::optional<double> PluginInstance::NormalizedToPlain(v3_param_id id, double normalized) const {
  if (mController->ctrl.normalised_parameter_to_plain == nullptr) return std::nullopt;
  return mController->ctrl.normalised_parameter_to_plain(mController.Get(), id, normalized);
}

double PluginInstance::Normalized(v3_param_id id) const {
  return mController->ctrl.get_parameter_normalised(mController.Get(), id);
}

// Tells the edit controller alone. For the change to reach the audio side, it also has to go into
// a block's inputParams.
bool PluginInstance::SetNormalized(v3_param_id id, double normalized) {
  return mController->ctrl.set_parameter_normalised(mController.Get(), id, normalized) == V3_OK;
}

bool PluginInstance::SetChannels(int channels, std::string& error) {
  const int32_t inputs = mComponent->comp.get_bus_count(mComponent.Get(), V3_AUDIO, V3_INPUT);
  const int32_t outputs = mComponent->comp.get_bus_count(mComponent.Get(), V3_AUDIO, V3_OUTPUT);
  if (inputs < 1 || outputs < 1) {
    error = "the plug-in has no audio input and output bus";
    return false;
  }
  // Only the first bus each way gets the wanted arrangement; further buses are proposed with 0,
  // which means no speakers.
  std::vector<v3_speaker_arrangement> in(static_cast<size_t>(inputs), 0);
  std::vector<v3_speaker_arrangement> out(static_cast<size_t>(outputs), 0);
  in[0] = out[0] = SpeakerArrangementFor(channels);
  const bool accepted = mProcessor->proc.set_bus_arrangements(mProcessor.Get(), in.data(), inputs, out.data(),
                                                              outputs) == V3_OK;
  // The arrangements are read back because V3_OK alone does not prove the width. Each speaker is
  // one bit, so stereo has two bits set and matches channels == 2, while a plug-in that agrees but
  // stays mono gives 1 and is refused. Both values start at 0, so a bus that cannot be read counts
  // as a mismatch for any positive channel count.
  v3_speaker_arrangement gotIn = 0;
  v3_speaker_arrangement gotOut = 0;
  mProcessor->proc.get_bus_arrangement(mProcessor.Get(), V3_INPUT, 0, &gotIn);
  mProcessor->proc.get_bus_arrangement(mProcessor.Get(), V3_OUTPUT, 0, &gotOut);
  if (!accepted || std::popcount(gotIn) != channels || std::popcount(gotOut) != channels) {
    error = "the plug-in refuses " + std::to_string(channels) + " channels in and out";
    return false;
  }
  mComponent->comp.activate_bus(mComponent.Get(), V3_AUDIO, V3_INPUT, 0, 1);
  mComponent->comp.activate_bus(mComponent.Get(), V3_AUDIO, V3_OUTPUT, 0, 1);
  return true;
}

// Must run before SetActive(true), as VST3 allows setup only while the component is inactive.
// maxBlock is the upper limit for the frames of each later Process call.
bool PluginInstance::SetupProcessing(double rate, int32_t maxBlock, bool offline, std::string& error) {
  if (mProcessor->proc.can_process_sample_size(mProcessor.Get(), V3_SAMPLE_32) != V3_OK) {
    error = "the plug-in cannot process 32-bit float samples";
    return false;
  }
  v3_process_setup setup{};
  setup.process_mode = offline ? V3_OFFLINE : V3_REALTIME;
  setup.symbolic_sample_size = V3_SAMPLE_32;
  setup.max_block_size = maxBlock;
  setup.sample_rate = rate;
  if (mProcessor->proc.setup_processing(mProcessor.Get(), &setup) != V3_OK) {
    error = "the plug-in refuses to process at " + FormatNumber(rate) + " Hz in blocks of " +
            std::to_string(maxBlock);
    return false;
  }
  return true;
}

bool PluginInstance::SetActive(bool active) {
  const bool ok = mComponent->comp.set_active(mComponent.Get(), active ? 1 : 0) == V3_OK;
  // True only after a successful activation. A refused deactivation also leaves it false, so Close
  // does not try a second time.
  mActive = active && ok;
  return ok;
}

bool PluginInstance::SetProcessing(bool processing) {
  const v3_result result = mProcessor->proc.set_processing(mProcessor.Get(), processing ? 1 : 0);
  // Processing may answer "not implemented"; that still counts as started.
  const bool ok = result == V3_OK || result == V3_NOT_IMPLEMENTED;
  mProcessing = processing && ok;
  return ok;
}

uint32_t PluginInstance::LatencySamples() const { return mProcessor->proc.get_latency_samples(mProcessor.Get()); }

bool PluginInstance::SetChannelContext(const ChannelContextInfo& info) {
  // The controller is asked first, as VST3 places this listener there. The component is the
  // fallback, which matters only when the two are separate objects.
  auto listener = mController.Query<v3_channel_context_info_listener_cpp>(v3_channel_context_info_listener_iid);
  if (!listener) listener = mComponent.Query<v3_channel_context_info_listener_cpp>(v3_channel_context_info_listener_iid);
  if (!listener) return false;
  AttributeList* list = AttributeList::Create();
  // Fields that are not set stay out of the list, so the plug-in can tell a missing name from an
  // empty one. The length counts UTF-16 units without a terminator: "Bass" gives 4, and a
  // character outside the basic plane counts as 2.
  if (info.name) {
    const std::u16string name = Utf8ToUtf16(*info.name);
    list->SetString("channel name", name);
    list->SetInt("channel name length", static_cast<int64_t>(name.size()));
  }
  if (info.index) list->SetInt("channel index", *info.index);
  if (info.colour) list->SetInt("channel color", static_cast<int64_t>(*info.colour));
  const v3_result result = listener->listener.set_channel_context_infos(
      listener.Get(), static_cast<v3_attribute_list**>(list->Interface()));
  // The host lets go of its reference only after the call, because the plug-in reads the list
  // during it.
  list->Release();
  return result == V3_OK;
}

std::string PluginInstance::StatusLines() const {
  if (!mStatus) return {};
  return CopiedText([this](char* buffer, int32_t size) {
    return mStatus->status.get_status_lines(mStatus.Get(), buffer, size);
  });
}

// Without the preset interface the box is dropped and not kept for later. An empty box passes a
// null function, which takes back an earlier one.
void PluginInstance::SetMessageBox(MessageBox box) {
  if (!mPresets) return;
  mMessageBox = std::move(box);
  // The interface takes a plain function pointer and a context, so the lambda captures nothing and
  // finds mMessageBox through the instance passed as context. Null texts become empty strings,
  // since std::string cannot be built from null.
  const v3_osmivane_message_box_show show = [](void* context, const char* text, const char* title,
                                               int32_t type) -> int32_t {
    const MessageBox& box = static_cast<PluginInstance*>(context)->mMessageBox;
    return box ? box(title ? title : "", text ? text : "", type) : 0;
  };
  mPresets->presets.set_message_box(mPresets.Get(), mMessageBox ? show : nullptr, this);
}

std::vector<std::string> PluginInstance::PresetNames() const {
  std::vector<std::string> names;
  if (!mPresets) return names;
  const std::string text = CopiedText([this](char* buffer, int32_t size) {
    return mPresets->presets.get_preset_names(mPresets.Get(), buffer, size);
  });
  // Names are separated by newlines, and the last one needs none after it: find then gives npos,
  // which is clamped to the text's size. For "A\nB" the ends are 1 and 3, and begin = 4 stops the
  // loop. A trailing newline adds no empty name, but two in a row do.
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    names.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

int32_t PluginInstance::RunPresetCommand(int32_t command, const std::string& name) {
  if (!mPresets) return V3_OSMIVANE_PRESET_NOT_OFFERED;
  return mPresets->presets.run_preset_command(mPresets.Get(), command, name.c_str());
}

std::optional<std::vector<uint8_t>> PluginInstance::GetState(std::string& error) const {
  MemoryStream stream;
  if (mComponent->comp.get_state(mComponent.Get(), static_cast<v3_bstream**>(stream.Interface())) != V3_OK) {
    error = "the plug-in fails to give its state";
    return std::nullopt;
  }
  return stream.Bytes();
}

bool PluginInstance::SetState(const std::vector<uint8_t>& bytes, std::string& error) {
  MemoryStream stream(bytes);
  if (mComponent->comp.set_state(mComponent.Get(), static_cast<v3_bstream**>(stream.Interface())) != V3_OK) {
    error = "the plug-in refuses the state (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  // Reached only when the component took the bytes, so the controller does not show values that
  // the component refused. A separate controller has to be told of the new state itself, again
  // from a stream that starts at position 0.
  if (!mSingle) {
    MemoryStream copy(bytes);
    mController->ctrl.set_component_state(mController.Get(), static_cast<v3_bstream**>(copy.Interface()));
  }
  return true;
}

// Empty for a single-component plug-in, whose component state is all there is, and also when a
// separate controller fails to give its state; SingleComponent tells the two apart.
std::optional<std::vector<uint8_t>> PluginInstance::GetControllerState() const {
  if (mSingle) return std::nullopt;
  MemoryStream stream;
  if (mController->ctrl.get_state(mController.Get(), static_cast<v3_bstream**>(stream.Interface())) != V3_OK) {
    return std::nullopt;
  }
  return stream.Bytes();
}

bool PluginInstance::SetControllerState(const std::vector<uint8_t>& bytes) {
  // Nothing to restore here, so this counts as success and a caller can pass through both kinds of
  // plug-in alike.
  if (mSingle) return true;
  MemoryStream stream(bytes);
  return mController->ctrl.set_state(mController.Get(), static_cast<v3_bstream**>(stream.Interface())) == V3_OK;
}

}  // namespace osmivane::host
