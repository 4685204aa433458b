// A shared module that carries the NDI runtime loader, as the plug-in module
// does, so a probe can load it the way a host loads a plug-in.
#include <string>

#include "transport/ndi/ndi_runtime.h"

// "usable", or the loader's error text.
extern "C" __attribute__((visibility("default"))) const char* OsmivaneProbeNdiRuntime() {
  static const std::string result = [] {
    const osmivane::ndi::NdiRuntime& runtime = osmivane::ndi::NdiRuntime::Instance();
    return runtime.api != nullptr ? std::string("usable") : runtime.error;
  }();
  return result.c_str();
}
