// Loads a module the way a host may: `ndi_module_probe [FOLDER] MODULE` works
// from FOLDER (when given) and opens MODULE by the path as written, relative
// or absolute; then it changes to another working folder, as hosts do, before
// the module first asks for its NDI runtime. Prints "usable" or the error text.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  if (argc == 3 && chdir(argv[1]) != 0) return 3;
  void* module = dlopen(argv[argc - 1], RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::printf("cannot open: %s\n", dlerror());
    return 4;
  }
  if (chdir("/") != 0) return 5;
  auto probe = reinterpret_cast<const char* (*)()>(dlsym(module, "OsmivaneProbeNdiRuntime"));
  if (probe == nullptr) return 6;
  std::printf("%s\n", probe());
  return 0;
}
