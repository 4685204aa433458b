#pragma once
// Vst3Module: one loaded VST3 bundle. Loads BUNDLE/Contents/x86_64-linux/
// <name>.so (or a .so given directly), calls ModuleEntry, takes the factory
// and reads its information and class infos (factory 1, 2 and 3 where the
// module offers them). Destruction releases the factory, calls ModuleExit and
// closes the library (which stays mapped until the process ends), so every
// object made from it must be gone by then.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

struct FactoryInfo {
  std::string vendor;
  std::string url;
  std::string email;
  int32_t flags = 0;
};

struct ClassInfo {
  uint8_t classId[16] = {};
  int32_t cardinality = 0;
  std::string category;
  std::string name;
  uint32_t classFlags = 0;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  int infoLevel = 1;  // 1, 2 or 3: which factory gave the fullest info
};

class Vst3Module {
 public:
  // None with the reason in error when the bundle cannot be loaded.
  static std::unique_ptr<Vst3Module> Load(const std::string& bundle, std::string& error);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  const std::string& LibraryPath() const { return mLibraryPath; }
  int FactoryLevel() const { return mFactoryLevel; }
  const FactoryInfo& Info() const { return mInfo; }
  const std::vector<ClassInfo>& Classes() const { return mClasses; }

  // The first class of the category "Audio Module Class" whose name or class
  // id (32 hex digits) is `which`, or the first such class when `which` is
  // empty; null when there is none.
  const ClassInfo* FindAudioClass(const std::string& which) const;
  // A new instance answering `iid`, carrying one reference; null on failure.
  void* CreateInstance(const uint8_t* classId, const v3_tuid iid) const;
  // The factory at the highest level it offers, for callers that test the
  // ABI directly.
  const vst3abi::ComPtr<v3_plugin_factory_cpp>& Factory() const { return mFactory; }
  // Factory 3's host context; false when the module has no factory 3.
  bool SetHostContext(v3_funknown** context) const;

 private:
  Vst3Module() = default;
  bool Open(const std::string& bundle, std::string& error);

  std::string mLibraryPath;
  void* mLibrary = nullptr;
  bool mEntered = false;
  vst3abi::ComPtr<v3_plugin_factory_cpp> mFactory;  // answers up to level mFactoryLevel
  int mFactoryLevel = 1;
  FactoryInfo mInfo;
  std::vector<ClassInfo> mClasses;
};

// The shared library inside a bundle folder; a path to a file is taken as is.
std::string ModulePathOf(const std::string& bundle);

}  // namespace osmivane::host
