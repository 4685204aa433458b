/*
 * Finds the library inside a bundle, loads it, starts the module and copies out what its factory
 * says about itself and its classes. Open does this in a fixed order, and each step that fails
 * puts its reason in error and stops. Load then drops the half-opened object, whose destructor
 * undoes only the steps that were reached. After a good load, FindAudioClass searches the copied
 * class list, while CreateInstance and SetHostContext go to the live factory.
 */
#include "tools/vst3host/vst3_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

#include "tools/vst3host/elf_image.h"
#include "tools/vst3host/text.h"

namespace osmivane::host {
namespace {

using GetFactoryFn = void* (*)();
using ModuleEntryFn = bool (*)(void*);
using ModuleExitFn = bool (*)();

// stat follows symbolic links, so a link to a folder counts as one; any stat error counts as no.
bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// For a folder "/x/Foo.vst3/" this gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". A path that
// is not a folder comes back as it is, whether it exists or not; Open checks that next.
std::string ModulePathOf(const std::string& bundle) {
  std::string dir = bundle;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!IsDirectory(dir)) return dir;
  std::string name = dir.substr(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/') + 1);
  const std::string suffix = ".vst3";
  // Strictly longer, so a folder named just ".vst3" does not end up with an empty name.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
  }
  return dir + "/Contents/x86_64-linux/" + name + ".so";
}

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& bundle, std::string& error) {
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<Vst3Module> module(new Vst3Module());
  if (!module->Open(bundle, error)) return nullptr;
  return module;
}

bool Vst3Module::Open(const std::string& bundle, std::string& error) {
  mLibraryPath = ModulePathOf(bundle);
  if (!IsFile(mLibraryPath)) {
    error = IsDirectory(bundle) ? "bundle " + bundle + " has no module " + mLibraryPath
                                : "no such bundle: " + bundle;
    return false;
  }
  // A damaged file would fault inside dlopen rather than fail.
  if (std::string problem = ElfImageProblem(mLibraryPath); !problem.empty()) {
    error = "cannot load " + mLibraryPath + ": " + problem;
    return false;
  }
  // The library stays mapped after dlclose, as a DAW keeps modules for its
  // session: libraries a module pulls in (OpenSSL through libsrt) keep
  // process-wide allocations that would be left unreachable by an unload.
  // ModuleExit is still called and every object is still released first.
  // Opened by its absolute path, as DAWs do: the module then finds its own
  // folder whatever folder this program works in.
  std::error_code failed;
  const std::filesystem::path resolved = std::filesystem::absolute(mLibraryPath, failed);
  const std::string absolute = failed ? mLibraryPath : resolved.lexically_normal().string();
  // RTLD_NOW makes unresolved functions fail here, with a message, rather than at their first
  // call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
  mLibrary = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (mLibrary == nullptr) {
    const char* why = ::dlerror();
    error = "cannot load " + mLibraryPath + ": " + (why ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<ModuleEntryFn>(::dlsym(mLibrary, "ModuleEntry"));
  auto getFactory = reinterpret_cast<GetFactoryFn>(::dlsym(mLibrary, "GetPluginFactory"));
  // ModuleExit is looked up before ModuleEntry is called, so a module that could not be shut down
  // is never started.
  if (entry == nullptr || reinterpret_cast<ModuleExitFn>(::dlsym(mLibrary, "ModuleExit")) == nullptr) {
    error = mLibraryPath + " does not export ModuleEntry and ModuleExit";
    return false;
  }
  if (getFactory == nullptr) {
    error = mLibraryPath + " does not export GetPluginFactory";
    return false;
  }
  if (!entry(mLibrary)) {
    error = "ModuleEntry of " + mLibraryPath + " failed";
    return false;
  }
  // Set only after ModuleEntry succeeded; the destructor calls ModuleExit only when this is true.
  mEntered = true;
  mFactory = vst3abi::ComPtr<v3_plugin_factory_cpp>::Adopt(getFactory());
  if (!mFactory) {
    error = "GetPluginFactory of " + mLibraryPath + " gave no factory";
    return false;
  }
  // Ask for the highest factory level offered and call only through it.
  if (auto f3 = mFactory.Query<v3_plugin_factory_cpp>(v3_plugin_factory_3_iid)) {
    mFactory = std::move(f3);
    // The level decides which parts of the table may be called: v2 needs at least 2 and v3 needs
    // 3, as a lower factory has no such entries.
    mFactoryLevel = 3;
  } else if (auto f2 = mFactory.Query<v3_plugin_factory_cpp>(v3_plugin_factory_2_iid)) {
    mFactory = std::move(f2);
    mFactoryLevel = 2;
  }

  v3_factory_info info{};
  if (mFactory->v1.get_factory_info(mFactory.Get(), &info) != V3_OK) {
    error = "the factory of " + mLibraryPath + " gives no factory information";
    return false;
  }
  // FieldText stops at the end of the array, so a field filled to the brim without a zero is still
  // read within bounds.
  mInfo = FactoryInfo{FieldText(info.vendor), FieldText(info.url), FieldText(info.email), info.flags};

  // A count of zero still loads; the class list is then empty.
  const int32_t count = mFactory->v1.num_classes(mFactory.Get());
  for (int32_t i = 0; i < count; ++i) {
    ClassInfo ci;
    v3_class_info c1{};
    // One class that cannot be described fails the whole load, so positions in mClasses match the
    // factory's indexes.
    if (mFactory->v1.get_class_info(mFactory.Get(), i, &c1) != V3_OK) {
      error = "the factory of " + mLibraryPath + " fails to describe class " + std::to_string(i);
      return false;
    }
    std::memcpy(ci.classId, c1.class_id, 16);
    ci.cardinality = c1.cardinality;
    ci.category = FieldText(c1.category);
    ci.name = FieldText(c1.name);
    v3_class_info_2 c2{};
    // The fuller information is optional: if this call fails, the class keeps its level 1 values
    // and the load goes on.
    if (mFactoryLevel >= 2 && mFactory->v2.get_class_info_2(mFactory.Get(), i, &c2) == V3_OK) {
      ci.infoLevel = 2;
      ci.classFlags = c2.class_flags;
      ci.subCategories = FieldText(c2.sub_categories);
      ci.vendor = FieldText(c2.vendor);
      ci.version = FieldText(c2.version);
      ci.sdkVersion = FieldText(c2.sdk_version);
    }
    v3_class_info_3 c3{};
    // Overwrites the level 2 values when it succeeds. Here name, vendor and versions are UTF-16,
    // but the subcategories are still a char field; the category stays as level 1 gave it.
    if (mFactoryLevel >= 3 && mFactory->v3.get_class_info_utf16(mFactory.Get(), i, &c3) == V3_OK) {
      ci.infoLevel = 3;
      ci.name = Utf16ToUtf8(c3.name, 64);
      ci.classFlags = c3.class_flags;
      ci.subCategories = FieldText(c3.sub_categories);
      ci.vendor = Utf16ToUtf8(c3.vendor, 64);
      ci.version = Utf16ToUtf8(c3.version, 64);
      ci.sdkVersion = Utf16ToUtf8(c3.sdk_version, 64);
    }
    mClasses.push_back(std::move(ci));
  }
  return true;
}

Vst3Module::~Vst3Module() {
  // The factory's code belongs to the module, so its reference goes before ModuleExit, and the
  // library handle is closed last.
  mFactory.Reset();
  if (mEntered) {
    if (auto exit = reinterpret_cast<ModuleExitFn>(::dlsym(mLibrary, "ModuleExit"))) exit();
  }
  if (mLibrary) ::dlclose(mLibrary);
}

const ClassInfo* Vst3Module::FindAudioClass(const std::string& which) const {
  for (const ClassInfo& ci : mClasses) {
    // Classes of other categories are passed over even when their name or id matches.
    if (ci.category != "Audio Module Class") continue;
    // The name must match exactly, the id in either letter case. The pointer returned points into
    // mClasses and is good only while this module lives.
    if (which.empty() || ci.name == which || EqualsIgnoreCase(HexId(ci.classId), which)) return &ci;
  }
  return nullptr;
}

// The class id goes straight to the factory and is not checked against mClasses.
void* Vst3Module::CreateInstance(const uint8_t* classId, const v3_tuid iid) const {
  void* out = nullptr;
  if (mFactory->v1.create_instance(mFactory.Get(), classId, iid, &out) != V3_OK) return nullptr;
  return out;
}

bool Vst3Module::SetHostContext(v3_funknown** context) const {
  // Below level 3 the factory's table has no set_host_context entry to call.
  if (mFactoryLevel < 3) return false;
  return mFactory->v3.set_host_context(mFactory.Get(), context) == V3_OK;
}

}  // namespace osmivane::host
