/*
 * Plays the host's part towards the module: each object holds a Face that pairs a function table
 * with its owner, and the address of that Face is what the module receives as the interface. The
 * table functions get back to their object through F::Of. A test loads a Module, asks it for the
 * factory and passes a processor to ProcessFloatBlock, which hands over any ParamChanges through
 * the same kind of tables. The stream and the parameter objects count no references, so they must
 * outlive the module's use of them.
 */
#pragma once
// Host-side objects for driving the real module through the VST3 C ABI in
// tests: a memory stream, a host context with an optional run loop, a
// component handler that records edits, and parameter changes for a block.

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/iplug/vst3/com_object.h"

namespace osmivane::testing {

using iplug::vst3::Face;
using iplug::vst3::SameIid;

template <typename Table, typename Owner>
void FillUnknown(Table& t, const v3_tuid& iid) {
  // The lambdas capture nothing, so that they convert to plain function pointers, and read the iid
  // through this static instead. It is set once for each Table and Owner pair, on the first call,
  // so one pair can serve only one interface, and iid must refer to storage that outlives the
  // table.
  static const v3_tuid* kIid = &iid;
  t.query_interface = [](void* self, const v3_tuid asked, void** out) -> v3_result {
    if (SameIid(asked, v3_funknown_iid) || SameIid(asked, *kIid)) {
      *out = self;
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  // The count reads 1 whatever the module does, since the test's own scope decides how long the
  // object lives.
  t.ref = [](void*) -> uint32_t { return 1; };
  t.unref = [](void*) -> uint32_t { return 1; };
}

// A byte stream in memory (the host keeps it on its stack: no ref counting).
struct MemoryStream {
  static const v3_bstream_cpp kTable;
  // The face stores this, so a copy of the stream would still lead the table functions to the
  // original.
  Face<v3_bstream_cpp, MemoryStream> face{&kTable, this};
  std::vector<uint8_t> bytes;
  // The read position only: write appends at the end and leaves it alone, so what was written can
  // be read back from the start without a seek.
  size_t pos = 0;
  v3_bstream** Ptr() { return reinterpret_cast<v3_bstream**>(&face); }
};

inline const v3_bstream_cpp MemoryStream::kTable = [] {
  using F = Face<v3_bstream_cpp, MemoryStream>;
  v3_bstream_cpp t{};
  FillUnknown<v3_bstream_cpp, MemoryStream>(t, v3_bstream_iid);
  t.stream.read = [](void* self, void* buffer, int32_t n, int32_t* got) -> v3_result {
    auto* s = F::Of(self);
    // A short read is no error: with 10 bytes held and pos at 8, asking for 4 gives 2, and asking
    // again gives 0, both with V3_OK.
    const size_t take = std::min(static_cast<size_t>(n), s->bytes.size() - s->pos);
    if (take > 0) std::memcpy(buffer, s->bytes.data() + s->pos, take);
    s->pos += take;
    if (got) *got = static_cast<int32_t>(take);
    return V3_OK;
  };
  t.stream.write = [](void* self, void* buffer, int32_t n, int32_t* written) -> v3_result {
    auto* s = F::Of(self);
    const auto* b = static_cast<const uint8_t*>(buffer);
    s->bytes.insert(s->bytes.end(), b, b + n);
    if (written) *written = n;
    return V3_OK;
  };
  t.stream.seek = [](void*, int64_t, int32_t, int64_t*) -> v3_result { return V3_NOT_IMPLEMENTED; };
  t.stream.tell = [](void* self, int64_t* pos) -> v3_result {
    *pos = static_cast<int64_t>(F::Of(self)->pos);
    return V3_OK;
  };
  return t;
}();

// One parameter change for a block.
struct ParamChanges {
  struct Queue {
    static const v3_param_value_queue_cpp kTable;
    Face<v3_param_value_queue_cpp, Queue> face{&kTable, this};
    v3_param_id id;
    double value;
  };
  static const v3_param_changes_cpp kTable;
  Face<v3_param_changes_cpp, ParamChanges> face{&kTable, this};
  std::vector<Queue> queues;
  // The owner stays null here because the vector may move its queues as it grows; Ptr fills it in.
  void Add(v3_param_id id, double value) { queues.push_back(Queue{{&Queue::kTable, nullptr}, id, value}); }
  v3_param_changes** Ptr() {
    // The queues' addresses are final only once nothing more is added, so Ptr has to be called
    // after the last Add.
    for (auto& q : queues) q.face.owner = &q;
    return reinterpret_cast<v3_param_changes**>(&face);
  }
};

inline const v3_param_value_queue_cpp ParamChanges::Queue::kTable = [] {
  using F = Face<v3_param_value_queue_cpp, Queue>;
  v3_param_value_queue_cpp t{};
  FillUnknown<v3_param_value_queue_cpp, Queue>(t, v3_param_value_queue_iid);
  t.queue.get_param_id = [](void* self) { return F::Of(self)->id; };
  t.queue.get_point_count = [](void*) -> int32_t { return 1; };
  // Whatever index is asked for, the answer is the one value at offset 0, the block's first frame.
  // Adding the same id twice makes two queues, not two points.
  t.queue.get_point = [](void* self, int32_t, int32_t* offset, double* value) -> v3_result {
    *offset = 0;
    *value = F::Of(self)->value;
    return V3_OK;
  };
  t.queue.add_point = [](void*, int32_t, double, int32_t*) -> v3_result { return V3_NOT_IMPLEMENTED; };
  return t;
}();

inline const v3_param_changes_cpp ParamChanges::kTable = [] {
  using F = Face<v3_param_changes_cpp, ParamChanges>;
  v3_param_changes_cpp t{};
  FillUnknown<v3_param_changes_cpp, ParamChanges>(t, v3_param_changes_iid);
  t.changes.get_param_count = [](void* self) { return static_cast<int32_t>(F::Of(self)->queues.size()); };
  t.changes.get_param_data = [](void* self, int32_t i) {
    return reinterpret_cast<v3_param_value_queue**>(&F::Of(self)->queues[static_cast<size_t>(i)].face);
  };
  t.changes.add_param_data = [](void*, v3_param_id*, int32_t*) -> v3_param_value_queue** { return nullptr; };
  return t;
}();

// Runs one block of 32-bit audio through the processor, with one bus each way;
// input and output may be the same buffers.
inline v3_result ProcessFloatBlock(v3_audio_processor** processor, std::vector<float*>& inputs,
                                   std::vector<float*>& outputs, int32_t frames, ParamChanges* changes = nullptr,
                                   int32_t mode = V3_REALTIME) {
  v3_audio_bus_buffers in{static_cast<int32_t>(inputs.size()), 0, {}};
  in.channel_buffers_32 = inputs.data();
  v3_audio_bus_buffers out{static_cast<int32_t>(outputs.size()), 0, {}};
  out.channel_buffers_32 = outputs.data();
  // Value-initialised, so that fields not set below reach the processor as null or zero.
  v3_process_data data{};
  data.process_mode = mode;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = frames;
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &in;
  data.outputs = &out;
  data.input_params = changes ? changes->Ptr() : nullptr;
  return v3_cpp_obj(processor)->process(processor, &data);
}

// The module, loaded the way a host does.
class Module {
 public:
  explicit Module(const std::string& path) {
    // RTLD_NODELETE: the libraries the module brings (libsrt, OpenSSL, libavcodec)
    // keep their one-time allocations reachable after dlclose, as in a host.
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!mHandle) {
      mError = dlerror();
      return;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
    mGetFactory = reinterpret_cast<void* (*)()>(dlsym(mHandle, "GetPluginFactory"));
    if (entry) entry(mHandle);
  }
  ~Module() {
    if (!mHandle) return;
    // ModuleExit has to run while the handle is still open, and objects obtained from the factory
    // should be released before this point.
    if (auto exit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"))) exit();
    dlclose(mHandle);
  }
  // Both the library and its factory function must be found before Factory may be called. Error
  // holds text only when dlopen itself failed.
  bool Loaded() const { return mHandle && mGetFactory; }
  const std::string& Error() const { return mError; }
  v3_plugin_factory** Factory() { return static_cast<v3_plugin_factory**>(mGetFactory()); }

 private:
  void* mHandle = nullptr;
  void* (*mGetFactory)() = nullptr;
  std::string mError;
};

inline std::string ModulePath() { return std::string(OSMIVANE_BUILD_DIR) + "/Osmivane.vst3/Contents/x86_64-linux/Osmivane.so"; }

}  // namespace osmivane::testing
