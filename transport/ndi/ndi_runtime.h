#pragma once
// The NDI runtime, loaded once per process from the folder that holds our own
// module and shared by every plug-in instance.
//
// Threads: NdiRuntime::Instance may be called from any thread; the first call
// loads while concurrent callers wait, and the record never changes after.
// Leases are taken and released on the finder, sender and receiver threads;
// initialize and destroy run under the users mutex, so a lease being made and
// the last lease being released never overlap.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi {

// The runtime's file name: our own, never the vendor's.
#ifndef OSMIVANE_NDI_RUNTIME_FILE
#define OSMIVANE_NDI_RUNTIME_FILE "libosmivane-ndi-standin.so"
#endif
inline constexpr std::string_view kNdiRuntimeFileName = OSMIVANE_NDI_RUNTIME_FILE;
inline constexpr const char* kNdiEntryName = "NDIlib_v6_3_load";

// The runtime's path beside the module at modulePath: the folder up to and
// including the last '/', then the runtime's file name. Nothing when the folder
// is empty or relative (a relative folder would depend on the host's current
// folder, and a bare file name would make the loader search the library path).
std::optional<std::string> NdiRuntimePathFor(std::string_view modulePath);

// The address of the entry point, or null with the reason written to error.
// Looks beside our own module, whose path was made absolute when the module
// was loaded (a host may open it by a relative path and change its working
// folder later). Never searches the library path.
void* LoadNdiRuntime(std::string& error);

struct NdiRuntime {
  const NdiApi* api = nullptr;  // null when the runtime is unusable; never changes once set
  std::string error;            // empty when api is set, else the reason shown to the user

  // The process's record; the first call loads the runtime. Never blocks after that.
  static const NdiRuntime& Instance();
};

// One user of the runtime: the runtime stays initialised while at least one lives.
class NdiRuntimeLease {
 public:
  NdiRuntimeLease();
  ~NdiRuntimeLease();
  NdiRuntimeLease(const NdiRuntimeLease&) = delete;
  NdiRuntimeLease& operator=(const NdiRuntimeLease&) = delete;

  // True when the runtime is initialised and instances may be made. When a
  // re-initialise failed, tries once more; a holder that sees false must not
  // call the table and takes its retry path instead.
  bool Ready() const;
};

}  // namespace osmivane::ndi
