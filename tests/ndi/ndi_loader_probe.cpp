// Loads the NDI runtime the way the plug-in does and prints what came of it:
// "usable", or the error text. The first load is final for the process, so
// each case of the loader tests runs this in a process of its own. The second
// line says whether a second call gave the same record.
//
// With the argument "threads", two threads take their first lease at once
// and the probe prints how many times the runtime's entry was called.
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/ndi/ndi_standin_control.h"
#include "transport/ndi/ndi_runtime.h"

using osmivane::ndi::NdiRuntime;
using osmivane::ndi::NdiRuntimeLease;

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "threads") == 0) {
    std::thread a([] { NdiRuntimeLease lease; });
    std::thread b([] { NdiRuntimeLease lease; });
    a.join();
    b.join();
    const NdiApi* api = NdiRuntime::Instance().api;
    if (api == nullptr || api->runtimeExtension == nullptr) return 1;
    NdiStandinStats stats{};
    static_cast<const NdiStandinControl*>(api->runtimeExtension)->readStats(&stats);
    std::printf("loads %lld\nsame\n", static_cast<long long>(stats.loads));
    return 0;
  }
  const NdiRuntime& first = NdiRuntime::Instance();
  const NdiRuntime& again = NdiRuntime::Instance();
  std::printf("%s\n", first.api != nullptr ? "usable" : first.error.c_str());
  std::printf("%s\n", &first == &again && first.error == again.error && first.api == again.api ? "same" : "changed");
  return 0;
}
