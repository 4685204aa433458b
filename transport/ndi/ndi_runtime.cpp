#include "transport/ndi/ndi_runtime.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

namespace osmivane::ndi {
namespace {

constexpr const char* kOwnFilesMissing = "Osmivane could not find its own files.";
constexpr size_t kPathBufferSize = 32768;

// Any address inside our own module will do; this function is one.
void ModuleAnchor() {}

// Absolute path of the executable, from the kernel's own link.
std::string ExecutablePath() {
  std::vector<char> buffer(kPathBufferSize);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || size_t(n) >= buffer.size()) return {};
  return std::string(buffer.data(), size_t(n));
}

// The path of the object that holds ModuleAnchor: a shared library as the
// dynamic loader opened it, or the executable when we are linked into one.
std::string LoadedModulePath() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&ModuleAnchor), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return {};
  // The first link map entry is the executable; its recorded name is empty or argv[0].
  if (map->l_prev == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') return ExecutablePath();
  std::string path = map->l_name;
  if (path.size() >= kPathBufferSize) return {};
  return path;
}

// The loader records the path the host gave to dlopen, which may be relative
// to the host's working folder at that moment. It is made absolute while the
// module is being loaded (static initialisation), before any host code can
// change that folder.
std::string AbsoluteModulePath() {
  std::string path = LoadedModulePath();
  if (path.empty() || path.front() == '/') return path;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return {};
  path = absolute.lexically_normal().string();
  return path.size() < kPathBufferSize ? path : std::string();
}

const std::string kOwnModulePath = AbsoluteModulePath();

// dlopen leaves no error number, so the system's reason for a file that
// cannot be opened comes from opening it; 0 when it opens.
int OpenError(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != 0 ? errno : EIO;
  close(fd);
  return 0;
}

struct NdiRuntimeUsers {
  std::mutex mutex;
  int32_t users = 0;
  bool initialized = true;  // the first use of NdiRuntime already called initialize
};

NdiRuntimeUsers& Users() {
  // Deliberately leaked: leases may outlive static destruction when a host exits with threads alive.
  static NdiRuntimeUsers* users = new NdiRuntimeUsers;
  return *users;
}

NdiRuntime* LoadRecord() {
  auto* record = new NdiRuntime;
  void* entry = LoadNdiRuntime(record->error);
  if (entry == nullptr) return record;
  const NdiApi* table = reinterpret_cast<NdiLoadEntry>(entry)();
  if (table == nullptr) {
    record->error = "The NDI runtime inside Osmivane did not start. Reinstall Osmivane.";
  } else if (!table->is_supported_CPU()) {
    record->error = "This computer's processor is not one NDI supports.";
  } else if (!table->initialize()) {
    record->error = "NDI could not start on this computer.";
  } else {
    record->api = table;
  }
  return record;
}

}  // namespace

std::optional<std::string> NdiRuntimePathFor(std::string_view modulePath) {
  size_t slash = modulePath.find_last_of('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view folder = modulePath.substr(0, slash + 1);
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  std::string path(folder);
  path += kNdiRuntimeFileName;
  return path;
}

void* LoadNdiRuntime(std::string& error) {
  std::optional<std::string> path = NdiRuntimePathFor(kOwnModulePath);
  if (!path) {
    error = kOwnFilesMissing;
    return nullptr;
  }
  void* module = nullptr;
  int code = OpenError(*path);
  if (code == 0) {
    module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    // A file that opens but is no loadable library for this process.
    if (module == nullptr) code = ENOEXEC;
  }
  if (module == nullptr) {
    error = "The NDI runtime inside Osmivane could not be loaded (" + *path + ", error " + std::to_string(code) +
            "). Reinstall Osmivane.";
    return nullptr;
  }
  void* entry = dlsym(module, kNdiEntryName);
  if (entry == nullptr) {
    // The module stays loaded: the runtime is never unloaded.
    error = "The NDI runtime inside Osmivane is not the version it was built for. Reinstall Osmivane.";
    return nullptr;
  }
  return entry;
}

const NdiRuntime& NdiRuntime::Instance() {
  // Thread-safe one-time load; leaked on purpose (see Users).
  static const NdiRuntime* record = LoadRecord();
  return *record;
}

NdiRuntimeLease::NdiRuntimeLease() {
  const NdiRuntime& runtime = NdiRuntime::Instance();
  NdiRuntimeUsers& users = Users();
  std::lock_guard lock(users.mutex);
  users.users += 1;
  if (runtime.api != nullptr && !users.initialized) users.initialized = runtime.api->initialize();
}

NdiRuntimeLease::~NdiRuntimeLease() {
  const NdiRuntime& runtime = NdiRuntime::Instance();
  NdiRuntimeUsers& users = Users();
  std::lock_guard lock(users.mutex);
  users.users -= 1;
  if (users.users == 0 && runtime.api != nullptr && users.initialized) {
    runtime.api->destroy();
    users.initialized = false;
  }
}

bool NdiRuntimeLease::Ready() const {
  const NdiRuntime& runtime = NdiRuntime::Instance();
  if (runtime.api == nullptr) return false;
  NdiRuntimeUsers& users = Users();
  std::lock_guard lock(users.mutex);
  if (!users.initialized) users.initialized = runtime.api->initialize();
  return users.initialized;
}

}  // namespace osmivane::ndi
