// The module's VST3 entry points and its plug-in factory.
//
// One factory per process: the first GetPluginFactory makes it, later calls
// add a reference to the same one. The factory describes the one class the
// plug-in gives (iplug::GetPluginClass) and makes its instances.

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/iplug/plugin_class.h"
#include "platform/iplug/vst3/plugin_object.h"

namespace iplug::vst3 {
namespace {

using vst3abi::SameIid;

// Copies a UTF-8 text into a fixed char field, always terminated.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

class Factory {
 public:
  static Factory* Get();

  void* Face() { return &mFace; }

 private:
  using FaceT = vst3abi::Face<v3_plugin_factory_cpp, Factory>;
  Factory() : mFace{&kTable, this} {}

  static v3_result V3_API Query(void* self, const v3_tuid iid, void** out) {
    if (SameIid(iid, v3_funknown_iid) || SameIid(iid, v3_plugin_factory_iid) ||
        SameIid(iid, v3_plugin_factory_2_iid) || SameIid(iid, v3_plugin_factory_3_iid)) {
      ++FaceT::Of(self)->mRefs;
      *out = self;
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  }
  // The factory lives as long as the module: hosts differ in how they
  // balance its references, and a late call must never meet a freed object.
  static uint32_t V3_API Ref(void* self) { return ++FaceT::Of(self)->mRefs; }
  static uint32_t V3_API Unref(void* self) {
    auto& refs = FaceT::Of(self)->mRefs;
    return refs > 0 ? --refs : 0;
  }

  static v3_result V3_API Info(void*, v3_factory_info* info) {
    if (info == nullptr) return V3_INVALID_ARG;
    const PluginClass& pc = GetPluginClass();
    std::memset(info, 0, sizeof *info);
    CopyField(info->vendor, pc.vendor);
    CopyField(info->url, pc.url);
    CopyField(info->email, pc.email);
    info->flags = pc.factoryFlags;
    return V3_OK;
  }
  static int32_t V3_API Count(void*) { return 1; }
  // The fields every version of the class information shares; false when
  // the index names no class.
  template <typename Info>
  static bool FillClassInfo(int32_t index, Info* info, const PluginClass& pc) {
    if (index != 0 || info == nullptr) return false;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, pc.classId.data(), 16);
    info->cardinality = pc.cardinality;
    CopyField(info->category, pc.category);
    return true;
  }
  template <typename Info>
  static void FillVersionTwoFields(Info* info, const PluginClass& pc) {
    info->class_flags = pc.classFlags;
    CopyField(info->sub_categories, pc.subCategories);
  }
  static v3_result V3_API ClassInfo(void*, int32_t index, v3_class_info* info) {
    const PluginClass& pc = GetPluginClass();
    if (!FillClassInfo(index, info, pc)) return V3_INVALID_ARG;
    CopyField(info->name, pc.name);
    return V3_OK;
  }
  static v3_result V3_API ClassInfo2(void*, int32_t index, v3_class_info_2* info) {
    const PluginClass& pc = GetPluginClass();
    if (!FillClassInfo(index, info, pc)) return V3_INVALID_ARG;
    FillVersionTwoFields(info, pc);
    CopyField(info->name, pc.name);
    CopyField(info->vendor, pc.classVendor);
    CopyField(info->version, pc.version);
    CopyField(info->sdk_version, pc.sdkVersion);
    return V3_OK;
  }
  static v3_result V3_API ClassInfo3(void*, int32_t index, v3_class_info_3* info) {
    const PluginClass& pc = GetPluginClass();
    if (!FillClassInfo(index, info, pc)) return V3_INVALID_ARG;
    FillVersionTwoFields(info, pc);
    CopyToUtf16(pc.name, reinterpret_cast<char16_t*>(info->name), 64);
    CopyToUtf16(pc.classVendor, reinterpret_cast<char16_t*>(info->vendor), 64);
    CopyToUtf16(pc.version, reinterpret_cast<char16_t*>(info->version), 64);
    CopyToUtf16(pc.sdkVersion, reinterpret_cast<char16_t*>(info->sdk_version), 64);
    return V3_OK;
  }
  static v3_result V3_API SetHostContext(void*, v3_funknown**) { return V3_OK; }

  static v3_result V3_API Create(void*, const v3_tuid classId, const v3_tuid iid, void** out) {
    if (out == nullptr) return V3_INVALID_ARG;
    *out = nullptr;
    const PluginClass& pc = GetPluginClass();
    if (std::memcmp(classId, pc.classId.data(), 16) != 0 || pc.createInstance == nullptr) return V3_NO_INTERFACE;
    std::unique_ptr<IPlugVST3> plugin(pc.createInstance());
    if (!plugin) return V3_NOMEM;
    auto* object = new (std::nothrow) PluginObject(std::move(plugin));
    if (object == nullptr) return V3_NOMEM;
    const v3_result result = object->Query(iid, out);
    object->Unref();  // the object's own first reference; the host holds the queried one
    return result;
  }

  static const v3_plugin_factory_cpp kTable;

  FaceT mFace;
  std::atomic<uint32_t> mRefs{0};
};

const v3_plugin_factory_cpp Factory::kTable = [] {
  v3_plugin_factory_cpp t{};
  t.query_interface = &Factory::Query;
  t.ref = &Factory::Ref;
  t.unref = &Factory::Unref;
  t.v1.get_factory_info = &Factory::Info;
  t.v1.num_classes = &Factory::Count;
  t.v1.get_class_info = &Factory::ClassInfo;
  t.v1.create_instance = &Factory::Create;
  t.v2.get_class_info_2 = &Factory::ClassInfo2;
  t.v3.get_class_info_utf16 = &Factory::ClassInfo3;
  t.v3.set_host_context = &Factory::SetHostContext;
  return t;
}();

Factory* Factory::Get() {
  static Factory factory;  // lives as long as the module is loaded
  return &factory;
}

}  // namespace
}  // namespace iplug::vst3

extern "C" {

__attribute__((visibility("default"))) void* GetPluginFactory() {
  auto* factory = iplug::vst3::Factory::Get();
  vst3abi::AddRef(factory->Face());
  return factory->Face();
}

__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }

__attribute__((visibility("default"))) bool ModuleExit() { return true; }

}  // extern "C"
