// A small VST3 module for the host's tests, shaped unlike Osmivane: a
// factory of level 1 only, a component with a separate controller class
// connected through connection points, stereo only, and one "Gain"
// parameter (plain 0 .. 2) that the processor applies sample-accurately at
// the offsets of its parameter queue. Its state is the gain as a float.

#include <atomic>
#include <cstring>

#include "platform/vst3abi/com.h"

namespace fake {
namespace {

using vst3abi::Face;
using vst3abi::SameIid;

constexpr v3_tuid kComponentId = V3_ID(0x11111111, 0x22222222, 0x33333333, 0x44444444);
constexpr v3_tuid kControllerId = V3_ID(0x55555555, 0x66666666, 0x77777777, 0x88888888);

// Objects of this module count their references and delete themselves.
struct RefCounted {
  // The count starts at one for whoever calls new; create_instance gives that reference back after
  // its Query.
  std::atomic<uint32_t> refs{1};
  virtual ~RefCounted() = default;
  uint32_t AddRef() { return ++refs; }
  uint32_t Release() {
    // The new count is kept in a local because refs no longer exists once the object has deleted
    // itself.
    const uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
  }
};

// An interface pointer addresses a slot that holds the pointer to its function table, so one
// dereference gives the table. T must match the interface the object really has, as nothing here
// checks it.
template <typename T>
T* Table(void* object) {
  return *static_cast<T**>(object);
}

// The state is the four raw bytes of a float in the machine's byte order. A failed or short read
// returns false and leaves gain as it was, so callers can keep their old value.
bool ReadGain(v3_bstream** stream, double& gain) {
  float value = 0;
  int32_t got = 0;
  auto* t = reinterpret_cast<v3_bstream_cpp*>(*stream);
  if (t->stream.read(stream, &value, 4, &got) != V3_OK || got != 4) return false;
  gain = value;
  return true;
}

// Counterpart of ReadGain: the value is narrowed to float and a partial write counts as failure.
// The controller uses it too, to save its connected flag as 1.0 or 0.0.
bool WriteGain(v3_bstream** stream, double gain) {
  float value = static_cast<float>(gain);
  int32_t done = 0;
  auto* t = reinterpret_cast<v3_bstream_cpp*>(*stream);
  return t->stream.write(stream, &value, 4, &done) == V3_OK && done == 4;
}

// One object shows three interfaces, each through its own Face holding a table and a pointer back
// to the object. All three share the reference count and the gain, so a reference taken through
// one keeps the others alive.
struct Component final : RefCounted {
  static const v3_component_cpp kComponentTable;
  static const v3_audio_processor_cpp kProcessorTable;
  static const v3_connection_point_cpp kPointTable;
  Face<v3_component_cpp, Component> component{&kComponentTable, this};
  Face<v3_audio_processor_cpp, Component> processor{&kProcessorTable, this};
  Face<v3_connection_point_cpp, Component> point{&kPointTable, this};
  // Equals the controller's default of 0.25 normalized, as plain is normalized times 2. Change the
  // two together.
  double gain = 0.5;  // plain
  // Borrowed: connect stores it without taking a reference and disconnect clears it.
  void* peer = nullptr;

  // The output is null unless an interface matches, and a match adds one reference that the caller
  // must release. The three base and component ids share one pointer, so they compare equal as the
  // same object.
  v3_result Query(const v3_tuid iid, void** out) {
    *out = nullptr;
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_base_iid) || SameIid(iid, v3_component_iid)) {
      *out = component.Pointer();
    } else if (SameIid(iid, v3_audio_processor_iid)) {
      *out = processor.Pointer();
    } else if (SameIid(iid, v3_connection_point_iid)) {
      *out = point.Pointer();
    }
    if (*out == nullptr) return V3_NO_INTERFACE;
    AddRef();
    return V3_OK;
  }

  // Works in two passes: first the points of the gain's queues are copied into local arrays, then
  // the samples are rendered while a cursor walks through them. The gain is a member, so the last
  // value reached carries over into the next block and into get_state.
  v3_result Process(v3_process_data* d) {
    if (d->nframes <= 0) return V3_OK;
    // Gain changes take effect at their sample offsets.
    int32_t changeAt[64];
    // Holds plain gains, paired by index with the offsets in changeAt. The collecting loop stops
    // at 64 entries, so later points in the same call are not taken.
    double changeTo[64];
    int32_t changes = 0;
    if (d->input_params) {
      auto* pc = Table<v3_param_changes_cpp>(d->input_params);
      for (int32_t q = 0; q < pc->changes.get_param_count(d->input_params); ++q) {
        v3_param_value_queue** queue = pc->changes.get_param_data(d->input_params, q);
        auto* qt = Table<v3_param_value_queue_cpp>(queue);
        // Id 0 is the one parameter this module has; queues for other ids are passed over.
        if (qt->queue.get_param_id(queue) != 0) continue;
        for (int32_t p = 0; p < qt->queue.get_point_count(queue) && changes < 64; ++p) {
          double v = 0;
          qt->queue.get_point(queue, p, &changeAt[changes], &v);
          // Queue values are normalized, so 0.75 is stored as a plain gain of 1.5.
          changeTo[changes++] = v * 2.0;
        }
      }
    }
    // The cursor only moves forward, which relies on offsets in ascending order. With 1.0 at
    // offset 0 and 0.5 at offset 128, samples 0 to 127 are multiplied by 1.0 and those from 128 on
    // by 0.5. Points at or beyond the block's end are applied after the loop, so the next block
    // starts from them.
    int32_t next = 0;
    for (int32_t i = 0; i < d->nframes; ++i) {
      while (next < changes && changeAt[next] <= i) gain = changeTo[next++];
      // The output bus sets the channel count, so the input bus needs at least as many channels.
      for (int c = 0; c < d->outputs[0].num_channels; ++c) {
        d->outputs[0].channel_buffers_32[c][i] = static_cast<float>(d->inputs[0].channel_buffers_32[c][i] * gain);
      }
    }
    while (next < changes) gain = changeTo[next++];
    return V3_OK;
  }
};

using CF = Face<v3_component_cpp, Component>;
using PF = Face<v3_audio_processor_cpp, Component>;
using NF = Face<v3_connection_point_cpp, Component>;

// The lambda runs once, when the static is initialised. The table starts zeroed, so an entry that
// is not assigned stays null and a caller would jump to address zero: a new interface function
// needs its line here.
const v3_component_cpp Component::kComponentTable = [] {
  v3_component_cpp t{};
  CF::FillUnknown(t);
  t.base.initialize = [](void*, v3_funknown**) -> v3_result { return V3_OK; };
  t.base.terminate = [](void*) -> v3_result { return V3_OK; };
  // This is how a host learns which class to create as the controller; the id is the one
  // create_instance compares against.
  t.comp.get_controller_class_id = [](void*, v3_tuid id) -> v3_result {
    std::memcpy(id, kControllerId, 16);
    return V3_OK;
  };
  t.comp.set_io_mode = [](void*, int32_t) -> v3_result { return V3_OK; };
  // One audio bus in each direction, as the direction argument is ignored. Every other media type
  // has none.
  t.comp.get_bus_count = [](void*, int32_t type, int32_t) -> int32_t { return type == V3_AUDIO ? 1 : 0; };
  t.comp.get_bus_info = [](void*, int32_t, int32_t, int32_t, v3_bus_info*) -> v3_result { return V3_OK; };
  t.comp.get_routing_info = [](void*, v3_routing_info*, v3_routing_info*) -> v3_result { return V3_FALSE; };
  t.comp.activate_bus = [](void*, int32_t, int32_t, int32_t, v3_bool) -> v3_result { return V3_OK; };
  t.comp.set_active = [](void*, v3_bool) -> v3_result { return V3_OK; };
  // The self argument is the interface pointer, not the Component, so CF::Of has to turn it back
  // into the object before a member is used.
  t.comp.set_state = [](void* self, v3_bstream** s) -> v3_result {
    return ReadGain(s, CF::Of(self)->gain) ? V3_OK : V3_FALSE;
  };
  t.comp.get_state = [](void* self, v3_bstream** s) -> v3_result {
    return WriteGain(s, CF::Of(self)->gain) ? V3_OK : V3_FALSE;
  };
  return t;
}();

const v3_audio_processor_cpp Component::kProcessorTable = [] {
  v3_audio_processor_cpp t{};
  PF::FillUnknown(t);
  // Accepts just stereo in with stereo out; mono on either side gives V3_FALSE. The first entry of
  // both arrays is read without looking at the counts, so callers need at least one bus each way.
  t.proc.set_bus_arrangements = [](void*, v3_speaker_arrangement* in, int32_t, v3_speaker_arrangement* out,
                                   int32_t) -> v3_result {
    return in[0] == (V3_SPEAKER_L | V3_SPEAKER_R) && out[0] == in[0] ? V3_OK : V3_FALSE;
  };
  t.proc.get_bus_arrangement = [](void*, int32_t, int32_t, v3_speaker_arrangement* a) -> v3_result {
    *a = V3_SPEAKER_L | V3_SPEAKER_R;
    return V3_OK;
  };
  t.proc.can_process_sample_size = [](void*, int32_t size) -> v3_result {
    return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE;
  };
  // A constant that Process does not depend on: output sample i is computed from input sample i.
  t.proc.get_latency_samples = [](void*) -> uint32_t { return 7; };
  t.proc.setup_processing = [](void*, v3_process_setup*) -> v3_result { return V3_OK; };
  t.proc.set_processing = [](void*, v3_bool) -> v3_result { return V3_OK; };
  t.proc.process = [](void* self, v3_process_data* d) { return PF::Of(self)->Process(d); };
  t.proc.get_tail_samples = [](void*) -> uint32_t { return 0; };
  return t;
}();

const v3_connection_point_cpp Component::kPointTable = [] {
  v3_connection_point_cpp t{};
  NF::FillUnknown(t);
  t.point.connect = [](void* self, v3_connection_point** other) -> v3_result {
    NF::Of(self)->peer = other;
    return V3_OK;
  };
  t.point.disconnect = [](void* self, v3_connection_point**) -> v3_result {
    NF::Of(self)->peer = nullptr;
    return V3_OK;
  };
  t.point.notify = [](void*, v3_message**) -> v3_result { return V3_OK; };
  return t;
}();

// The edit half, a separate object with its own reference count and its own copy of the parameter.
// It doesn't reach into the Component: the value arrives through set_component_state or
// set_parameter_normalised.
struct Controller final : RefCounted {
  static const v3_edit_controller_cpp kTable;
  static const v3_connection_point_cpp kPointTable;
  Face<v3_edit_controller_cpp, Controller> controller{&kTable, this};
  Face<v3_connection_point_cpp, Controller> point{&kPointTable, this};
  double normalized = 0.25;
  // Follows connect and disconnect on this object's connection point, and get_state writes it out,
  // so saved controller state shows whether the two halves were joined.
  bool connected = false;

  v3_result Query(const v3_tuid iid, void** out) {
    *out = nullptr;
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_base_iid) || SameIid(iid, v3_edit_controller_iid)) {
      *out = controller.Pointer();
    } else if (SameIid(iid, v3_connection_point_iid)) {
      *out = point.Pointer();
    }
    if (*out == nullptr) return V3_NO_INTERFACE;
    AddRef();
    return V3_OK;
  }
};

using EF = Face<v3_edit_controller_cpp, Controller>;
using XF = Face<v3_connection_point_cpp, Controller>;

// Widens byte by byte, so the text must be ASCII. It writes at most 127 units and a terminator,
// which fills a 128-unit string exactly; longer text is cut.
void Utf16(const char* text, int16_t* out) {
  size_t i = 0;
  for (; text[i] && i < 127; ++i) out[i] = text[i];
  out[i] = 0;
}

const v3_edit_controller_cpp Controller::kTable = [] {
  v3_edit_controller_cpp t{};
  EF::FillUnknown(t);
  t.base.initialize = [](void*, v3_funknown**) -> v3_result { return V3_OK; };
  t.base.terminate = [](void*) -> v3_result { return V3_OK; };
  // Reads the stream that the component's get_state wrote, which holds the plain gain: 1.5 becomes
  // 0.75 normalized. If the read fails, the old value stays.
  t.ctrl.set_component_state = [](void* self, v3_bstream** s) -> v3_result {
    double gain = 0;
    if (!ReadGain(s, gain)) return V3_FALSE;
    EF::Of(self)->normalized = gain / 2.0;
    return V3_OK;
  };
  // The controller's own state: whether it was connected when saved.
  t.ctrl.set_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
  t.ctrl.get_state = [](void* self, v3_bstream** s) -> v3_result {
    return WriteGain(s, EF::Of(self)->connected ? 1.0 : 0.0) ? V3_OK : V3_FALSE;
  };
  t.ctrl.get_parameter_count = [](void*) -> int32_t { return 1; };
  t.ctrl.get_parameter_info = [](void*, int32_t index, v3_param_info* info) -> v3_result {
    if (index != 0) return V3_INVALID_ARG;
    // Clearing the struct also sets the parameter id to 0, the id Process looks for in the queues.
    std::memset(info, 0, sizeof *info);
    Utf16("Gain", info->title);
    Utf16("x", info->units);
    info->default_normalised_value = 0.25;
    info->flags = V3_PARAM_CAN_AUTOMATE;
    return V3_OK;
  };
  // Shows the plain value, so 0.25 gives "0.50".
  t.ctrl.get_parameter_string_for_value = [](void*, v3_param_id id, double n, v3_str_128 out) -> v3_result {
    if (id != 0) return V3_INVALID_ARG;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", n * 2.0);
    Utf16(text, out);
    return V3_OK;
  };
  t.ctrl.get_parameter_value_for_string = [](void*, v3_param_id, int16_t*, double*) -> v3_result {
    return V3_NOT_IMPLEMENTED;
  };
  // This and the next function must stay inverses, and the factor 2 must match the one in Process.
  t.ctrl.normalised_parameter_to_plain = [](void*, v3_param_id, double n) { return n * 2.0; };
  t.ctrl.plain_parameter_to_normalised = [](void*, v3_param_id, double p) { return p / 2.0; };
  t.ctrl.get_parameter_normalised = [](void* self, v3_param_id) { return EF::Of(self)->normalized; };
  // Changes the controller's copy alone. For the sound to follow, the host must also send the
  // value through the process call's parameter queue.
  t.ctrl.set_parameter_normalised = [](void* self, v3_param_id, double n) -> v3_result {
    EF::Of(self)->normalized = n;
    return V3_OK;
  };
  t.ctrl.set_component_handler = [](void*, v3_component_handler**) -> v3_result { return V3_OK; };
  t.ctrl.create_view = [](void*, const char*) -> v3_plugin_view** { return nullptr; };
  return t;
}();

const v3_connection_point_cpp Controller::kPointTable = [] {
  v3_connection_point_cpp t{};
  XF::FillUnknown(t);
  t.point.connect = [](void* self, v3_connection_point**) -> v3_result {
    XF::Of(self)->connected = true;
    return V3_OK;
  };
  t.point.disconnect = [](void* self, v3_connection_point**) -> v3_result {
    XF::Of(self)->connected = false;
    return V3_OK;
  };
  t.point.notify = [](void*, v3_message**) -> v3_result { return V3_OK; };
  return t;
}();

// The factory has static storage, so its AddRef and Release are constants and it is never deleted
// through its count.
struct Factory {
  static const v3_plugin_factory_cpp kTable;
  Face<v3_plugin_factory_cpp, Factory> face{&kTable, this};
  v3_result Query(const v3_tuid iid, void** out) {
    // Level 1 only: hosts must not ask more of it.
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_factory_iid)) {
      *out = face.Pointer();
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  }
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }
};

using FF = Face<v3_plugin_factory_cpp, Factory>;

const v3_plugin_factory_cpp Factory::kTable = [] {
  v3_plugin_factory_cpp t{};
  FF::FillUnknown(t);
  t.v1.get_factory_info = [](void*, v3_factory_info* info) -> v3_result {
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->vendor, "Fake Vendor");
    return V3_OK;
  };
  t.v1.num_classes = [](void*) -> int32_t { return 2; };
  t.v1.get_class_info = [](void*, int32_t index, v3_class_info* info) -> v3_result {
    if (index < 0 || index > 1) return V3_INVALID_ARG;
    std::memset(info, 0, sizeof *info);
    // Index 0 is the component and 1 the controller; the category and name below follow the same
    // order.
    std::memcpy(info->class_id, index == 0 ? kComponentId : kControllerId, 16);
    info->cardinality = 0x7FFFFFFF;
    std::strcpy(info->category, index == 0 ? "Audio Module Class" : "Component Controller Class");
    std::strcpy(info->name, index == 0 ? "Fake Gain" : "Fake Gain Controller");
    return V3_OK;
  };
  // A new object starts with one reference, a successful Query makes it two, and the Release at
  // the end leaves the one the host owns. If Query finds no interface, that same Release takes the
  // count from one to zero and deletes the object. An unknown class id creates nothing and gives
  // V3_NO_INTERFACE.
  t.v1.create_instance = [](void*, const v3_tuid cid, const v3_tuid iid, void** out) -> v3_result {
    *out = nullptr;
    RefCounted* object = nullptr;
    v3_result result = V3_NO_INTERFACE;
    if (SameIid(cid, kComponentId)) {
      auto* c = new Component();
      result = c->Query(iid, out);
      object = c;
    } else if (SameIid(cid, kControllerId)) {
      auto* c = new Controller();
      result = c->Query(iid, out);
      object = c;
    }
    if (object) object->Release();
    return result;
  };
  return t;
}();

}  // namespace
}  // namespace fake

extern "C" {
__attribute__((visibility("default"))) void* GetPluginFactory() {
  // Built on the first call, so each call returns the same pointer.
  static fake::Factory factory;
  return factory.face.Pointer();
}
__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }
__attribute__((visibility("default"))) bool ModuleExit() { return true; }
}
