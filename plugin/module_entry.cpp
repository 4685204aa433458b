// The module's one plug-in class and how its instances are made.

#include <mutex>
#include <new>
#include <type_traits>

#include "platform/iplug/plugin_class.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace {

// Instances are made one at a time. std::mutex is constant-initialised and
// its destructor does nothing, so the lock is usable from the first call to
// the last, even from a host creating instances during process exit.
std::mutex& CreationLock() {
  static_assert(std::is_trivially_destructible_v<std::mutex>);
  static std::mutex lock;
  return lock;
}

iplug::IPlugVST3* createInstance() {
  std::lock_guard<std::mutex> lock(CreationLock());
  try {
    return new osmivane::Osmivane(iplug::InstanceInfo{});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

const iplug::PluginClass& iplug::GetPluginClass() {
  static const PluginClass pluginClass = [] {
    PluginClass pc;
    pc.vendor = osmivane::kMakerName;
    pc.url = std::string("https://") + osmivane::kMakerWebHost;
    pc.email = "";
    pc.factoryFlags = 16;  // kUnicode
    pc.classId = MakeClassId(osmivane::kClassIdWord1, osmivane::kClassIdWord2, osmivane::kMakerId,
                             osmivane::kUniqueId);
    pc.cardinality = 0x7FFFFFFF;
    pc.category = "Audio Module Class";
    pc.name = osmivane::kPluginName;
    pc.classFlags = 2;  // kSimpleModeSupported
    pc.subCategories = "Fx|Network";
    pc.classVendor = "";
    pc.version = osmivane::kVersionText;
    pc.sdkVersion = "VST 3.8.1";
    pc.createInstance = &createInstance;
    return pc;
  }();
  return pluginClass;
}
