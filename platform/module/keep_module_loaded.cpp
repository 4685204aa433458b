/*
 * Finds its own library through the address of a function inside it, then marks it never-unload.
 */
#include "platform/module/keep_module_loaded.h"

#include <dlfcn.h>

namespace osmivane::platform {

void KeepModuleLoaded() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeepModuleLoaded), &info) != 0 && info.dli_fname != nullptr) {
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace osmivane::platform
