/*
 * Presents one plug-in instance to a host as a single reference-counted object with seven
 * interface faces, each pairing a function table with a pointer back to the same PluginObject. A
 * host call enters through a table entry, recovers the object from its face and runs an ordinary
 * method that translates between the host's types and the wrapped IPlugVST3. State, setup, preset
 * and idle work takes the recursive mUiMutex; Process and the parameter changes it applies do not.
 * Initialize starts the idle timer, Terminate stops it and drops the host's references, and the
 * last Unref runs Terminate if the host has not.
 */
#include "platform/iplug/vst3/plugin_object.h"

#include "platform/iplug/vst3/plug_view.h"
#include "platform/vst3abi/speaker_arrangement.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace iplug::vst3 {

using vst3abi::AddRef;
using vst3abi::Face;
using vst3abi::QueryInterface;
using vst3abi::Release;
using vst3abi::SameIid;

namespace {

// A state a host hands back is at most this large; anything bigger is refused
// rather than read into memory.
constexpr int64_t kMaxStateBytes = 64 * 1024 * 1024;
// Floor for the scratch length per channel. A host that announces blocks of 512 frames still gets
// 4096, so moving between small block sizes does not reallocate.
constexpr int32_t kDefaultScratchFrames = 4096;

// The preset interface's numbers are the framework's own.
static_assert(V3_OSMIVANE_PRESET_SAVE == static_cast<int>(PresetCommand::kSave));
// RunPresetCommand checks that a command lies between save and delete and then casts it straight
// to PresetCommand, so both ends of the range must match.
static_assert(V3_OSMIVANE_PRESET_DELETE == static_cast<int>(PresetCommand::kDelete));
// Outcomes go back to the caller by a plain cast as well, so these values must agree in the other
// direction.
static_assert(V3_OSMIVANE_PRESET_NOT_FOUND == static_cast<int>(PresetOutcome::kNoSuchPreset));
static_assert(V3_OSMIVANE_PRESET_PARKED == static_cast<int>(PresetOutcome::kParked));
static_assert(V3_OSMIVANE_PRESET_NOT_OFFERED == static_cast<int>(PresetOutcome::kUnsupported));
// ShowMessageBox hands the box type out as a bare number and compares the answer with the
// framework's values, which works only while these are equal.
static_assert(V3_OSMIVANE_BOX_YES_NO == static_cast<int>(kMB_YESNO) && V3_OSMIVANE_ANSWER_YES == static_cast<int>(kYES) &&
              V3_OSMIVANE_ANSWER_NO == static_cast<int>(kNO) && V3_OSMIVANE_ANSWER_OK == static_cast<int>(kOK));

// Text into a caller's buffer: at most size - 1 bytes and a zero; gives the
// full length.
int32_t CopyText(const std::string& text, char* buffer, int32_t size) {
  // A null buffer or a size of zero writes nothing, so a caller can ask for the length first. With
  // a 10-byte text and size 4, three bytes and the zero are written and 10 is returned.
  if (buffer && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  // Capped before the cast so that a huge length cannot turn negative.
  return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
}

// T must be the table type of the face that self points at, because self is the address of that
// face and not of the PluginObject.
template <typename T>
PluginObject* Owner(void* self) {
  return Face<T, PluginObject>::Of(self);
}

}  // namespace

// Keeps the layouts with equal input and output counts from 1 to 8, in the order given. "1-1 1-2
// 2-2" gives {1, 2}: the middle word has unequal sides. Words without a dash are skipped, and the
// result may be empty, which the constructor handles.
std::vector<int> ParseChannelCounts(const std::string& channelIO) {
  std::vector<int> counts;
  std::istringstream words(channelIO);
  std::string word;
  while (words >> word) {
    const auto dash = word.find('-');
    if (dash == std::string::npos) continue;
    // atoi gives 0 for text with no leading number, and the in >= 1 test below then drops the
    // word.
    const int in = std::atoi(word.substr(0, dash).c_str());
    const int out = std::atoi(word.substr(dash + 1).c_str());
    if (in == out && in >= 1 && in <= 8) counts.push_back(in);
  }
  return counts;
}


// ---- function tables -------------------------------------------------------

struct PluginObject::Tables {
  // These three entries are instantiated once per face because each must find its owner from a
  // different table type. They all end in the same object's Query and count, so a reference taken
  // through one face may be given back through another.
  template <typename T>
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
    return Owner<T>(self)->Query(iid, out);
  }
  template <typename T>
  static uint32_t V3_API Ref(void* self) {
    return Owner<T>(self)->Ref();
  }
  template <typename T>
  static uint32_t V3_API Unref(void* self) {
    return Owner<T>(self)->Unref();
  }
  // Fills the three entries that every interface starts with; each builder below calls it before
  // adding its own.
  template <typename T, typename Table>
  static void Unknown(Table& table) {
    table.query_interface = &Query<T>;
    table.ref = &Ref<T>;
    table.unref = &Unref<T>;
  }

  static v3_component_cpp Component() {
    using T = v3_component_cpp;
    // Value-initialised, so an entry that is not assigned below is null rather than indeterminate.
    T t{};
    Unknown<T>(t);
    t.base.initialize = [](void* self, v3_funknown** context) { return Owner<T>(self)->Initialize(context); };
    t.base.terminate = [](void* self) { return Owner<T>(self)->Terminate(); };
    // There is no separate controller class to name: the edit controller is another face of this
    // object, reached through Query.
    t.comp.get_controller_class_id = [](void*, v3_tuid) -> v3_result { return V3_NOT_IMPLEMENTED; };
    t.comp.set_io_mode = [](void*, int32_t) -> v3_result { return V3_OK; };
    t.comp.get_bus_count = [](void* self, int32_t type, int32_t dir) { return Owner<T>(self)->BusCount(type, dir); };
    t.comp.get_bus_info = [](void* self, int32_t type, int32_t dir, int32_t index, v3_bus_info* info) {
      return Owner<T>(self)->BusInfo(type, dir, index, info);
    };
    t.comp.get_routing_info = [](void*, v3_routing_info*, v3_routing_info*) -> v3_result {
      return V3_NOT_IMPLEMENTED;
    };
    // Accepted without effect, since RunBlock goes by the buffers each process call brings and not
    // by an activation flag.
    t.comp.activate_bus = [](void*, int32_t, int32_t, int32_t, v3_bool) -> v3_result { return V3_OK; };
    t.comp.set_active = [](void* self, v3_bool state) { return Owner<T>(self)->SetActive(state != 0); };
    t.comp.set_state = [](void* self, v3_bstream** stream) { return Owner<T>(self)->SetState(stream); };
    t.comp.get_state = [](void* self, v3_bstream** stream) { return Owner<T>(self)->GetState(stream); };
    return t;
  }

  static v3_audio_processor_cpp Processor() {
    using T = v3_audio_processor_cpp;
    T t{};
    Unknown<T>(t);
    t.proc.set_bus_arrangements = [](void* self, v3_speaker_arrangement* in, int32_t nIn,
                                     v3_speaker_arrangement* out, int32_t nOut) {
      return Owner<T>(self)->SetBusArrangements(in, nIn, out, nOut);
    };
    t.proc.get_bus_arrangement = [](void* self, int32_t dir, int32_t index, v3_speaker_arrangement* arr) {
      return Owner<T>(self)->GetBusArrangement(dir, index, arr);
    };
    // SetupProcessing and Process apply the same rule, because RunBlock reads and writes only the
    // 32-bit channel buffers.
    t.proc.can_process_sample_size = [](void*, int32_t size) -> v3_result {
      return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE;
    };
    t.proc.get_latency_samples = [](void* self) -> uint32_t {
      return static_cast<uint32_t>(Owner<T>(self)->mPlugin->GetLatency());
    };
    t.proc.setup_processing = [](void* self, v3_process_setup* setup) {
      return Owner<T>(self)->SetupProcessing(setup);
    };
    // Nothing to switch here; the plug-in is reset in SetActive and SetupProcessing instead.
    t.proc.set_processing = [](void*, v3_bool) -> v3_result { return V3_OK; };
    t.proc.process = [](void* self, v3_process_data* data) { return Owner<T>(self)->Process(data); };
    t.proc.get_tail_samples = [](void*) -> uint32_t { return 0; };
    return t;
  }

  static v3_edit_controller_cpp Controller() {
    using T = v3_edit_controller_cpp;
    T t{};
    Unknown<T>(t);
    t.base.initialize = [](void* self, v3_funknown** context) { return Owner<T>(self)->Initialize(context); };
    // Ends the whole object, not just its controller side. A later Terminate through the component
    // finds mInitialized false and only returns V3_OK.
    t.base.terminate = [](void* self) { return Owner<T>(self)->Terminate(); };
    // One object is both sides: the component's state is already ours, and the
    // controller keeps no state of its own.
    t.ctrl.set_component_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    t.ctrl.set_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    t.ctrl.get_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    // One more than the plug-in's own parameters: the last index is the host bypass, which
    // ParameterInfo describes.
    t.ctrl.get_parameter_count = [](void* self) -> int32_t { return Owner<T>(self)->mPlugin->NParams() + 1; };
    t.ctrl.get_parameter_info = [](void* self, int32_t index, v3_param_info* info) {
      return Owner<T>(self)->ParameterInfo(index, info);
    };
    t.ctrl.get_parameter_string_for_value = [](void* self, v3_param_id id, double value, v3_str_128 out) {
      return Owner<T>(self)->StringForValue(id, value, out);
    };
    t.ctrl.get_parameter_value_for_string = [](void* self, v3_param_id id, int16_t* text, double* out) {
      return Owner<T>(self)->ValueForString(id, text, out);
    };
    t.ctrl.normalised_parameter_to_plain = [](void* self, v3_param_id id, double value) {
      return Owner<T>(self)->ToPlain(id, value);
    };
    t.ctrl.plain_parameter_to_normalised = [](void* self, v3_param_id id, double value) {
      return Owner<T>(self)->ToNormalized(id, value);
    };
    t.ctrl.get_parameter_normalised = [](void* self, v3_param_id id) { return Owner<T>(self)->GetNormalized(id); };
    t.ctrl.set_parameter_normalised = [](void* self, v3_param_id id, double value) {
      return Owner<T>(self)->SetNormalized(id, value);
    };
    t.ctrl.set_component_handler = [](void* self, v3_component_handler** handler) {
      return Owner<T>(self)->SetComponentHandler(handler);
    };
    // The editor, when the plug-in has one; for X11 embedding only.
    t.ctrl.create_view = [](void* self, const char* name) -> v3_plugin_view** {
      PluginObject* object = Owner<T>(self);
      // Returning null tells the host there is no view, both for a plug-in without an editor and
      // for a view name other than "editor".
      if (!name || std::strcmp(name, "editor") != 0 || !object->mPlugin->GetConfig().plugHasUI) return nullptr;
      return CreatePlugView(*object);
    };
    return t;
  }

  static v3_process_context_requirements_cpp ContextRequirements() {
    using T = v3_process_context_requirements_cpp;
    T t{};
    Unknown<T>(t);
    // No flags are requested because Process never reads the host's process context.
    t.req.get_process_context_requirements = [](void*) -> uint32_t { return 0; };
    return t;
  }

  static v3_channel_context_info_listener_cpp ChannelListener() {
    using T = v3_channel_context_info_listener_cpp;
    T t{};
    Unknown<T>(t);
    t.listener.set_channel_context_infos = [](void* self, v3_attribute_list** list) {
      return Owner<T>(self)->SetChannelContextInfos(list);
    };
    return t;
  }

  static v3_osmivane_status_cpp Status() {
    using T = v3_osmivane_status_cpp;
    T t{};
    Unknown<T>(t);
    t.status.get_status_lines = [](void* self, char* buffer, int32_t size) {
      return Owner<T>(self)->StatusLines(buffer, size);
    };
    return t;
  }

  static v3_osmivane_presets_cpp Presets() {
    using T = v3_osmivane_presets_cpp;
    T t{};
    Unknown<T>(t);
    t.presets.set_message_box = [](void* self, v3_osmivane_message_box_show show, void* context) {
      Owner<T>(self)->SetMessageBox(show, context);
    };
    t.presets.get_preset_names = [](void* self, char* buffer, int32_t size) {
      return Owner<T>(self)->PresetNames(buffer, size);
    };
    t.presets.run_preset_command = [](void* self, int32_t command, const char* name) {
      return Owner<T>(self)->RunPresetCommand(command, name);
    };
    return t;
  }

  // One table per interface serves every object; what differs between objects is reached through
  // the self argument.
  static const v3_component_cpp kComponent;
  static const v3_audio_processor_cpp kProcessor;
  static const v3_edit_controller_cpp kController;
  static const v3_process_context_requirements_cpp kContextRequirements;
  static const v3_channel_context_info_listener_cpp kChannelListener;
  static const v3_osmivane_status_cpp kStatus;
  static const v3_osmivane_presets_cpp kPresets;
};

const v3_component_cpp PluginObject::Tables::kComponent = PluginObject::Tables::Component();
const v3_audio_processor_cpp PluginObject::Tables::kProcessor = PluginObject::Tables::Processor();
const v3_edit_controller_cpp PluginObject::Tables::kController = PluginObject::Tables::Controller();
const v3_process_context_requirements_cpp PluginObject::Tables::kContextRequirements =
    PluginObject::Tables::ContextRequirements();
const v3_channel_context_info_listener_cpp PluginObject::Tables::kChannelListener =
    PluginObject::Tables::ChannelListener();
const v3_osmivane_status_cpp PluginObject::Tables::kStatus = PluginObject::Tables::Status();
const v3_osmivane_presets_cpp PluginObject::Tables::kPresets = PluginObject::Tables::Presets();

// ---- lifetime and identity ------------------------------------------------

PluginObject::PluginObject(std::unique_ptr<IPlugVST3> plugin)
    : mComponent{&Tables::kComponent, this},
      mProcessor{&Tables::kProcessor, this},
      mController{&Tables::kController, this},
      mContextRequirements{&Tables::kContextRequirements, this},
      mChannelListener{&Tables::kChannelListener, this},
      mStatus{&Tables::kStatus, this},
      mPresets{&Tables::kPresets, this},
      mPlugin(std::move(plugin)),
      mIdleTimer([this] { Tick(); }) {
  // The offered counts are fixed here for the object's life, and SetBusArrangements later accepts
  // nothing outside this list.
  mChannelCounts = ParseChannelCounts(mPlugin->GetConfig().channelIOStr);
  // When no usable layout was declared, stereo is offered, so front() below always has an element
  // to give.
  if (mChannelCounts.empty()) mChannelCounts.push_back(2);
  // Stereo when offered: what a host puts the plug-in on most often.
  mChannels = std::find(mChannelCounts.begin(), mChannelCounts.end(), 2) != mChannelCounts.end()
                  ? 2
                  : mChannelCounts.front();
  mArrangement = SpeakerArrangementFor(mChannels);
  mPlugin->SetChannelConnections(mChannels, mChannels);
  // From here the plug-in's own edits arrive at BeginEdit, PerformEdit and EndEdit of this object,
  // which pass them to the host's handler.
  mPlugin->SetHostEditSink(this);
  mScratchFrames = std::max(kDefaultScratchFrames, mPlugin->GetBlockSize());
  // Sixteen channels of scratch in one block: eight inputs, then eight outputs. At 4096 frames
  // that is 65536 doubles, and mOut[0] starts at 8 * 4096 = 32768. The pointers set below refer
  // into this vector, so they must be set again after anything that resizes it.
  mScratch.assign(static_cast<size_t>(mScratchFrames) * 16, 0.0);
  for (int c = 0; c < 8; ++c) {
    mIn[c] = mScratch.data() + static_cast<size_t>(c) * static_cast<size_t>(mScratchFrames);
    mOut[c] = mScratch.data() + static_cast<size_t>(c + 8) * static_cast<size_t>(mScratchFrames);
  }
}

PluginObject::~PluginObject() {
  // The idle work must never run against a plug-in being torn down.
  mIdleTimer.Stop();
  // The plug-in holds pointers to this object and to its message box member, so both are withdrawn
  // before anything is torn down.
  mPlugin->SetHostEditSink(nullptr);
  mPlugin->SetMessageBoxes(nullptr);
  // Covers a handler set before Initialize or after Terminate, which Terminate's own release did
  // not see.
  Release(mHandler);
  Release(mHostContext);
  // Destroyed explicitly here, while the mutex, the scratch buffers and the other members still
  // exist, rather than in member order afterwards.
  mPlugin.reset();
}

uint32_t PluginObject::Unref() {
  // The count is kept in a local because the object may no longer exist when it is returned.
  const uint32_t left = --mRefs;
  if (left == 0) {
    // A host may drop its last reference without terminating, so the shutdown is run for it before
    // the delete.
    if (mInitialized) Terminate();
    delete this;
  }
  return left;
}

v3_result PluginObject::Query(const v3_tuid iid, void** out) {
  void* face = nullptr;
  // The base interface always maps to the component face, so asking any face for it gives the same
  // pointer. Hosts compare that pointer to tell whether two interfaces belong to one object.
  if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_base_iid) || SameIid(iid, v3_component_iid)) {
    face = &mComponent;
  } else if (SameIid(iid, v3_audio_processor_iid)) {
    face = &mProcessor;
  } else if (SameIid(iid, v3_edit_controller_iid)) {
    face = &mController;
  } else if (SameIid(iid, v3_process_context_requirements_iid)) {
    face = &mContextRequirements;
  } else if (SameIid(iid, v3_channel_context_info_listener_iid)) {
    face = &mChannelListener;
  } else if (SameIid(iid, v3_osmivane_status_iid)) {
    face = &mStatus;
  } else if (SameIid(iid, v3_osmivane_presets_iid)) {
    face = &mPresets;
  }
  *out = face;
  // The output is already null at this point and no reference has been added, so the caller has
  // nothing to release.
  if (face == nullptr) return V3_NO_INTERFACE;
  // The reference is counted on the object, not the face. Factory::Create relies on this: it
  // queries and then drops the first reference, which leaves the host's one, or deletes the object
  // if the interface was unknown.
  Ref();
  return V3_OK;
}

// ---- plug-in base ----------------------------------------------------------

v3_result PluginObject::Initialize(v3_funknown** context) {
  // A unique_lock and not a lock_guard, because it has to be released before the timer is started
  // further down.
  std::unique_lock<std::recursive_mutex> lock(mUiMutex);
  // Single component: a host may initialise the component and the controller
  // side of the same object; only the first call counts.
  if (mInitialized) return V3_OK;
  mInitialized = true;
  if (context) {
    // This reference lasts until Terminate; RunIdleOn needs the context later to ask it for a run
    // loop.
    AddRef(context);
    mHostContext = context;
  }
  const int32_t result = mPlugin->initialize(HostContext(context));
  // The idle tick takes the same mutex, so the timer is started with the lock released, just as
  // Terminate stops it without the lock.
  lock.unlock();
  RunIdleOn(nullptr);
  return result == kResultOk ? V3_OK : V3_FALSE;
}

v3_result PluginObject::Terminate() {
  mIdleTimer.Stop();  // outside the lock: a running tick holds it
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  if (!mInitialized) return V3_OK;
  mInitialized = false;
  Release(mHandler);
  // Cleared as well as released: the edit methods test it before calling, and the destructor
  // releases whatever it still holds.
  mHandler = nullptr;
  Release(mHostContext);
  mHostContext = nullptr;
  return V3_OK;
}

void PluginObject::RunIdleOn(v3_run_loop** runLoop) {
  // Null means going back to the default source. Once the object is terminated there is none to go
  // back to, so the timer stops instead of running on after Terminate.
  if (!runLoop && !mInitialized) {
    mIdleTimer.Stop();
    return;
  }
  void* own = nullptr;
  // With no run loop given, the host context is asked for one, and if it has none the timer uses
  // its own thread. The order is therefore given loop, host loop, own thread.
  if (!runLoop) {
    QueryInterface(mHostContext, v3_run_loop_iid, &own);
    runLoop = static_cast<v3_run_loop**>(own);
  }
  if (runLoop) {
    mIdleTimer.StartOnRunLoop(runLoop);
  } else {
    mIdleTimer.StartOnOwnThread();
  }
  // Only a loop queried here is given back; one passed in stays the caller's, and own is then
  // still null.
  Release(own);
}

void PluginObject::Tick() {
  // When the timer runs on its own thread, this lock is what keeps the idle work apart from the
  // host's main-thread calls.
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  mPlugin->OnIdle();
}

// ---- component -------------------------------------------------------------

int32_t PluginObject::BusCount(int32_t mediaType, int32_t) const { return mediaType == V3_AUDIO ? 1 : 0; }

v3_result PluginObject::BusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const {
  if (mediaType != V3_AUDIO || index != 0 || info == nullptr) return V3_INVALID_ARG;
  std::memset(info, 0, sizeof *info);
  info->media_type = V3_AUDIO;
  info->direction = direction;
  // One count serves both directions, because only layouts with equal input and output are
  // accepted.
  info->channel_count = mChannels;
  CopyToUtf16(direction == V3_INPUT ? "Input" : "Output", reinterpret_cast<char16_t*>(info->bus_name), 128);
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return V3_OK;
}

v3_result PluginObject::SetActive(bool active) {
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  // The reset happens on the way in only; deactivating leaves the plug-in as it is.
  if (active) mPlugin->OnReset();
  return V3_OK;
}

v3_result PluginObject::GetState(v3_bstream** stream) {
  if (stream == nullptr) return V3_INVALID_ARG;
  IByteChunk chunk;
  {
    // The lock covers only the serialising. The stream is written after it is released, so a slow
    // host stream does not hold up the idle tick.
    std::lock_guard<std::recursive_mutex> lock(mUiMutex);
    if (!mPlugin->SerializeState(chunk)) return V3_FALSE;
  }
  // The host bypass follows the plug-in's chunk; a reader finds it at the
  // position the plug-in's UnserializeState returns.
  const int32_t bypass = mPlugin->GetBypassed() ? 1 : 0;
  chunk.Put(&bypass);
  int32_t offset = 0;
  // The stream may take fewer bytes than offered. For a 100-byte chunk and a first write of 60,
  // the next call offers the remaining 40 from offset 60.
  while (offset < chunk.Size()) {
    int32_t written = 0;
    // A write that succeeds but takes nothing counts as a failure, since the loop would otherwise
    // never end.
    if (v3_cpp_obj(stream)->write(stream, chunk.GetData() + offset, chunk.Size() - offset, &written) != V3_OK ||
        written <= 0) {
      return V3_FALSE;
    }
    offset += written;
  }
  return V3_OK;
}

v3_result PluginObject::SetState(v3_bstream** stream) {
  if (stream == nullptr) return V3_INVALID_ARG;
  IByteChunk chunk;
  std::vector<uint8_t> block(65536);
  for (;;) {
    int32_t got = 0;
    // The state's size is not known beforehand, so reading goes on until the stream fails or gives
    // nothing.
    if (v3_cpp_obj(stream)->read(stream, block.data(), static_cast<int32_t>(block.size()), &got) != V3_OK || got <= 0) break;
    // Tested before the block is appended, and in 64 bits so that the sum cannot overflow. The
    // chunk therefore never grows past the limit.
    if (chunk.Size() + static_cast<int64_t>(got) > kMaxStateBytes) return V3_FALSE;
    chunk.PutBytes(block.data(), got);
  }
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  // Gives the position just after the plug-in's own data, which is where GetState put the bypass
  // value; a negative result means the state was not accepted.
  const int pos = mPlugin->UnserializeState(chunk, 0);
  if (pos < 0) return V3_FALSE;
  // A state without the host-bypass value (an older writer) keeps the
  // current one.
  int32_t bypass = 0;
  if (chunk.Get(&bypass, pos) >= 0) mPlugin->SetBypassed(bypass != 0);
  return V3_OK;
}

// ---- audio processor -------------------------------------------------------

v3_result PluginObject::SetBusArrangements(v3_speaker_arrangement* inputs, int32_t numInputs,
                                           v3_speaker_arrangement* outputs, int32_t numOutputs) {
  if (numInputs != 1 || numOutputs != 1 || inputs == nullptr || outputs == nullptr) return V3_FALSE;
  // An arrangement is a mask with one bit per speaker, so the number of set bits is the channel
  // count: 0x3 is stereo and gives 2. An empty mask gives 0, which is never in mChannelCounts, so
  // it is refused.
  const int in = std::popcount(inputs[0]);
  const int out = std::popcount(outputs[0]);
  if (in != out || std::find(mChannelCounts.begin(), mChannelCounts.end(), in) == mChannelCounts.end()) {
    // Refused before anything is changed, so the previous arrangement stays in force and
    // GetBusArrangement still reports it.
    return V3_FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  mChannels = in;
  // The host's own mask is kept, not the one SpeakerArrangementFor would choose, so a different
  // layout with the same count is reported back as it was given.
  mArrangement = inputs[0];
  mPlugin->SetChannelConnections(in, out);
  return V3_OK;
}

v3_result PluginObject::GetBusArrangement(int32_t, int32_t index, v3_speaker_arrangement* arrangement) const {
  if (index != 0 || arrangement == nullptr) return V3_INVALID_ARG;
  *arrangement = mArrangement;
  return V3_OK;
}

v3_result PluginObject::SetupProcessing(const v3_process_setup* setup) {
  if (setup == nullptr) return V3_INVALID_ARG;
  if (setup->symbolic_sample_size != V3_SAMPLE_32) return V3_FALSE;
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  // Rate, block size and offline mode are set before OnReset below, so that the plug-in resets
  // with the new values in place.
  mPlugin->SetSampleRate(setup->sample_rate);
  mPlugin->SetBlockSize(setup->max_block_size);
  mPlugin->SetRenderingOffline(setup->process_mode == V3_OFFLINE);
  // A maximum of 512 gives 4096 frames and one of 8192 gives 8192.
  const int32_t frames = std::max(setup->max_block_size, kDefaultScratchFrames);
  if (frames != mScratchFrames) {
    mScratchFrames = frames;
    // This can move the storage, so all sixteen pointers are worked out again. Process uses them
    // without taking the lock, so setup must not overlap with a process call.
    mScratch.assign(static_cast<size_t>(frames) * 16, 0.0);
    for (int c = 0; c < 8; ++c) {
      mIn[c] = mScratch.data() + static_cast<size_t>(c) * static_cast<size_t>(frames);
      mOut[c] = mScratch.data() + static_cast<size_t>(c + 8) * static_cast<size_t>(frames);
    }
  }
  mPlugin->OnReset();
  return V3_OK;
}

void PluginObject::ApplyParameterChanges(v3_param_changes** changes) {
  if (changes == nullptr) return;
  const int32_t queues = v3_cpp_obj(changes)->get_param_count(changes);
  for (int32_t q = 0; q < queues; ++q) {
    v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, q);
    if (queue == nullptr) continue;
    const int32_t points = v3_cpp_obj(queue)->get_point_count(queue);
    // An empty queue has no last point, and points - 1 would be negative.
    if (points <= 0) continue;
    int32_t offset = 0;
    double value = 0.0;
    // Only the last point is used, and it holds for the whole block. With 0.2 at frame 0 and 0.9
    // at frame 128, the plug-in gets 0.9 from the first frame; the offset is read only because the
    // call requires it.
    if (v3_cpp_obj(queue)->get_point(queue, points - 1, &offset, &value) != V3_OK) continue;
    const v3_param_id id = v3_cpp_obj(queue)->get_param_id(queue);
    // The bypass is no IParam, so it is caught before the index test. Ids beyond the plug-in's
    // parameters are ignored.
    if (id == IPlugVST3::kBypassParamId) {
      mPlugin->SetBypassed(value >= 0.5);
    } else if (id < static_cast<v3_param_id>(mPlugin->NParams())) {
      // The value is stored before the notification, so the plug-in finds the new one when
      // OnParamChange runs.
      mPlugin->GetParam(static_cast<int>(id))->SetNormalized(value);
      mPlugin->OnParamChange(static_cast<int>(id));
    }
  }
}

v3_result PluginObject::Process(v3_process_data* data) {
  if (data == nullptr) return V3_INVALID_ARG;
  // The mode comes with every call as well: a host may set up for real time
  // once and flag only the blocks of a faster-than-real-time export offline
  // (Ardour's freewheeling export does).
  mPlugin->SetRenderingOffline(data->process_mode == V3_OFFLINE);
  // Applied before the checks for frames and buses, so a call without audio that only delivers
  // parameter changes still takes effect.
  ApplyParameterChanges(data->input_params);
  if (data->nframes <= 0 || data->num_output_buses < 1 || data->outputs == nullptr) return V3_OK;
  if (data->symbolic_sample_size != V3_SAMPLE_32) return V3_FALSE;
  // Without an input bus RunBlock gets null and feeds the plug-in silence, as for an instrument.
  v3_audio_bus_buffers* in = data->num_input_buses >= 1 ? data->inputs : nullptr;
  v3_audio_bus_buffers* out = data->outputs;
  // Splits a block that is longer than the scratch. With 10000 frames and a scratch of 4096, the
  // runs are 4096, 4096 and 1808 frames at offsets 0, 4096 and 8192.
  for (int32_t offset = 0; offset < data->nframes; offset += mScratchFrames) {
    RunBlock(in, out, offset, std::min(mScratchFrames, data->nframes - offset));
  }
  return V3_OK;
}

// One block of at most mScratchFrames frames: 32-bit host buffers to the
// plug-in's doubles and back. The plug-in always gets valid pointers for all
// 8 channels (zeroed beyond the connected ones), and host buffers may be the
// same for input and output: all input is read before any output is written.
void PluginObject::RunBlock(v3_audio_bus_buffers* in, v3_audio_bus_buffers* out, int32_t offset, int32_t frames) {
  // Clamped to 8 because the pointer arrays hold eight channels; a bus without a buffer list
  // counts as having none.
  const int nIn = in && in->channel_buffers_32 ? std::clamp<int>(in->num_channels, 0, 8) : 0;
  const int nOut = out->channel_buffers_32 ? std::clamp<int>(out->num_channels, 0, 8) : 0;
  // The connections follow the buffers that really came with this call, even where they differ
  // from the agreed arrangement. The plug-in is told only when a count changes.
  if (nIn != mPlugin->NInChansConnected() || nOut != mPlugin->NOutChansConnected()) {
    mPlugin->SetChannelConnections(nIn, nOut);
  }
  const size_t n = static_cast<size_t>(frames);
  for (int c = 0; c < 8; ++c) {
    // A null pointer for a single channel is treated like a missing channel and read as silence.
    const float* src = c < nIn ? in->channel_buffers_32[c] : nullptr;
    if (src) {
      for (size_t i = 0; i < n; ++i) mIn[c][i] = src[offset + static_cast<int32_t>(i)];
    } else {
      std::fill(mIn[c], mIn[c] + n, 0.0);
    }
    // Cleared so that a channel the plug-in leaves unwritten comes out silent and not with the
    // previous block's samples.
    std::fill(mOut[c], mOut[c] + n, 0.0);
  }
  // With one input and two outputs, bypass copies the input to the first output and silence to the
  // second, because mIn[1] was zeroed above.
  if (mPlugin->GetBypassed()) {
    // Host bypass: the framework passes the input through itself.
    for (int c = 0; c < nOut; ++c) std::copy(mIn[c], mIn[c] + n, mOut[c]);
  } else {
    mPlugin->ProcessBlock(mIn, mOut, frames);
  }
  for (int c = 0; c < nOut; ++c) {
    float* dst = out->channel_buffers_32[c];
    if (dst == nullptr) continue;
    for (size_t i = 0; i < n; ++i) dst[offset + static_cast<int32_t>(i)] = static_cast<float>(mOut[c][i]);
  }
  // A set bit would tell the host that a channel is silent and need not be read. Clearing them all
  // makes it use the samples just written.
  out->channel_silence_bitset = 0;
}

// ---- edit controller -------------------------------------------------------

const IParam* PluginObject::ParamOf(v3_param_id id) const {
  // The id is unsigned, so one comparison bounds it at both ends. Callers have to handle null for
  // ids that name no parameter.
  return id < static_cast<v3_param_id>(mPlugin->NParams()) ? mPlugin->GetParam(static_cast<int>(id)) : nullptr;
}

v3_result PluginObject::ParameterInfo(int32_t index, v3_param_info* info) const {
  // An index equal to NParams is valid. With 10 parameters, 0 to 9 are the plug-in's and 10 is the
  // host bypass.
  if (info == nullptr || index < 0 || index > mPlugin->NParams()) return V3_INVALID_ARG;
  std::memset(info, 0, sizeof *info);
  auto* title = reinterpret_cast<char16_t*>(info->title);
  auto* shortTitle = reinterpret_cast<char16_t*>(info->short_title);
  auto* units = reinterpret_cast<char16_t*>(info->units);
  info->unit_id = 0;
  if (index == mPlugin->NParams()) {
    info->param_id = IPlugVST3::kBypassParamId;
    CopyToUtf16("Host bypass", title, 128);
    CopyToUtf16("Host bypass", shortTitle, 128);
    // One step means two states, which makes it an on/off switch.
    info->step_count = 1;
    info->default_normalised_value = 0.0;
    info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS;
    return V3_OK;
  }
  const IParam* param = mPlugin->GetParam(index);
  // The id is the index itself; ParamOf and ApplyParameterChanges depend on that when they use an
  // id to look up a parameter.
  info->param_id = static_cast<v3_param_id>(index);
  CopyToUtf16(param->GetName(), title, 128);
  CopyToUtf16(param->GetName(), shortTitle, 128);
  CopyToUtf16(param->GetLabel(), units, 128);
  info->step_count = param->GetStepCount();
  info->default_normalised_value = param->GetDefault(true);
  info->flags = V3_PARAM_CAN_AUTOMATE | (param->Type() == IParam::kTypeEnum ? V3_PARAM_IS_LIST : 0);
  return V3_OK;
}

v3_result PluginObject::StringForValue(v3_param_id id, double normalized, int16_t* out) {
  if (out == nullptr) return V3_INVALID_ARG;
  const int32_t result = mPlugin->getParamStringByValue(id, normalized, reinterpret_cast<char16_t*>(out));
  return result == kResultOk ? V3_OK : (result == kInvalidArgument ? V3_INVALID_ARG : V3_FALSE);
}

v3_result PluginObject::ValueForString(v3_param_id id, const int16_t* text, double* out) const {
  if (text == nullptr || out == nullptr) return V3_INVALID_ARG;
  // The text comes without a length, so the conversion is bounded at 128 units, the size of the
  // interface's string type.
  const std::string utf8 = Utf16ToUtf8(reinterpret_cast<const char16_t*>(text), 128);
  if (id == IPlugVST3::kBypassParamId) {
    // The match is exact and in lower case; other text is refused and *out is left untouched.
    if (utf8 != "on" && utf8 != "off") return V3_FALSE;
    *out = utf8 == "on" ? 1.0 : 0.0;
    return V3_OK;
  }
  const IParam* param = ParamOf(id);
  double plain = 0.0;
  // The text is first turned into a plain value in the parameter's own range and only then scaled
  // to 0 to 1 for the host.
  if (param == nullptr || !param->MapDisplayText(utf8, plain)) return V3_FALSE;
  *out = param->ToNormalized(plain);
  return V3_OK;
}

double PluginObject::ToPlain(v3_param_id id, double normalized) const {
  const IParam* param = ParamOf(id);
  // Ids without an IParam, the bypass among them, pass through unchanged; for the bypass the plain
  // and normalised values are the same.
  return param ? param->FromNormalized(normalized) : normalized;
}

double PluginObject::ToNormalized(v3_param_id id, double plain) const {
  const IParam* param = ParamOf(id);
  return param ? param->ToNormalized(plain) : plain;
}

double PluginObject::GetNormalized(v3_param_id id) const {
  if (id == IPlugVST3::kBypassParamId) return mPlugin->GetBypassed() ? 1.0 : 0.0;
  const IParam* param = ParamOf(id);
  return param ? param->GetNormalized() : 0.0;
}

v3_result PluginObject::SetNormalized(v3_param_id id, double normalized) {
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  if (id == IPlugVST3::kBypassParamId) {
    mPlugin->SetBypassed(normalized >= 0.5);
    return V3_OK;
  }
  if (ParamOf(id) == nullptr) return V3_INVALID_ARG;
  mPlugin->GetParam(static_cast<int>(id))->SetNormalized(normalized);
  // Reports the change as one from the host on the controller side. Automation inside a process
  // call goes through OnParamChange instead.
  mPlugin->OnParamChangeUI(static_cast<int>(id), kHost);
  return V3_OK;
}

v3_result PluginObject::SetComponentHandler(v3_component_handler** handler) {
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  // The new handler is referenced before the old one is released. If the host sets the same
  // handler again, the other order could drop its last reference while it is still wanted.
  AddRef(handler);
  Release(mHandler);
  mHandler = handler;
  return V3_OK;
}

void PluginObject::BeginEdit(uint32_t paramId) {
  // Edits made while no handler is set are dropped silently; the plug-in's own value is not
  // affected by that.
  if (mHandler) v3_cpp_obj(mHandler)->begin_edit(mHandler, paramId);
}

void PluginObject::PerformEdit(uint32_t paramId, double normalized) {
  if (mHandler) v3_cpp_obj(mHandler)->perform_edit(mHandler, paramId, normalized);
}

void PluginObject::EndEdit(uint32_t paramId) {
  if (mHandler) v3_cpp_obj(mHandler)->end_edit(mHandler, paramId);
}

// ---- channel context, status and presets ------------------------------------

v3_result PluginObject::SetChannelContextInfos(v3_attribute_list** list) {
  if (list == nullptr) return V3_INVALID_ARG;
  ChannelContext context;
  int16_t name[256] = {};
  // The size is given in bytes, so 512 here for 256 UTF-16 units, while the conversion below
  // counts units.
  if (v3_cpp_obj(list)->get_string(list, "channel name", name, sizeof name) == V3_OK) {
    context.name = Utf16ToUtf8(reinterpret_cast<const char16_t*>(name), 256);
  }
  int64_t value = 0;
  if (v3_cpp_obj(list)->get_int(list, "channel index", &value) == V3_OK) {
    context.index = value;
    // The flag tells a channel index of 0 from a host that gave none; the colour has one for the
    // same reason.
    context.hasIndex = true;
  }
  if (v3_cpp_obj(list)->get_int(list, "channel color", &value) == V3_OK) {
    context.colour = static_cast<uint32_t>(value);
    context.hasColour = true;
  }
  // Taken only after the host's list has been read, so no call into the host is made under the
  // lock.
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  mPlugin->SetChannelContext(std::move(context));
  return V3_OK;
}

int32_t PluginObject::StatusLines(char* buffer, int32_t size) const {
  std::string text;
  {
    // The text is copied out under the lock and handed to the caller after it is released.
    std::lock_guard<std::recursive_mutex> lock(mUiMutex);
    text = mPlugin->GetStatusLines();
  }
  return CopyText(text, buffer, size);
}

EMsgBoxResult PluginObject::HostMessageBoxes::ShowMessageBox(const char* text, const char* title,
                                                             EMsgBoxType type) {
  // Without a host function there is no one to ask, and kNoResult says so.
  if (show == nullptr) return kNoResult;
  const int32_t answer = show(context, text, title, static_cast<int32_t>(type));
  // Only the three known answers pass; any other number from the host becomes kNoResult, so a
  // stray value never enters the enum.
  return answer == kYES ? kYES : answer == kNO ? kNO : answer == kOK ? kOK : kNoResult;
}

void PluginObject::SetMessageBox(v3_osmivane_message_box_show show, void* context) {
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  mHostMessageBoxes.show = show;
  mHostMessageBoxes.context = context;
  // The plug-in keeps a pointer to a member of this object, so both fields are filled in first. A
  // null function withdraws the pointer and leaves the plug-in without message boxes.
  mPlugin->SetMessageBoxes(show ? &mHostMessageBoxes : nullptr);
}

int32_t PluginObject::PresetNames(char* buffer, int32_t size) const {
  std::string text;
  {
    std::lock_guard<std::recursive_mutex> lock(mUiMutex);
    // Every name ends in a newline, the last included, so "A" and "B" give "A\nB\n" and a length
    // of 4; no presets give an empty text.
    for (const std::string& name : mPlugin->PresetNames()) text += name + "\n";
  }
  return CopyText(text, buffer, size);
}

int32_t PluginObject::RunPresetCommand(int32_t command, const char* name) {
  // The range is checked before the cast, so the plug-in never sees a command outside the enum; a
  // null name gets the same answer.
  if (name == nullptr || command < V3_OSMIVANE_PRESET_SAVE || command > V3_OSMIVANE_PRESET_DELETE) {
    return V3_OSMIVANE_PRESET_NOT_OFFERED;
  }
  // Held for the whole command. As the mutex is recursive, a call back into this object on the
  // same thread, say while a message box is open, does not deadlock.
  std::lock_guard<std::recursive_mutex> lock(mUiMutex);
  return static_cast<int32_t>(mPlugin->RunPresetCommand(static_cast<PresetCommand>(command), name));
}

}  // namespace iplug::vst3
