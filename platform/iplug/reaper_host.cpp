/*
 * Asks the host context for REAPER's interface, keeps the one reference the query yields, and
 * forwards each lookup through the interface's function table until the destructor gives that
 * reference back.
 */
#include "platform/iplug/reaper_host.h"

#include "platform/vst3abi/com.h"

namespace iplug {

namespace {

v3_reaper_host_application* Table(void* interface) {
  // An interface pointer addresses an object whose first word points to its table, hence the
  // double pointer.
  return &(*static_cast<v3_reaper_host_application_cpp**>(interface))->reaper;
}

}  // namespace

std::unique_ptr<ReaperHost> ReaperHost::FromContext(const HostContext& context) {
  void* interface = nullptr;
  vst3abi::QueryInterface(context.Raw(), v3_reaper_host_application_iid, &interface);
  if (interface == nullptr) return nullptr;
  return std::unique_ptr<ReaperHost>(new ReaperHost(interface));
}

ReaperHost::~ReaperHost() { vst3abi::Release(mInterface); }

void* ReaperHost::GetReaperApi(const char* functionName) const {
  return Table(mInterface)->get_reaper_api(mInterface, functionName);
}

void* ReaperHost::GetReaperParent(uint32_t which) const {
  return Table(mInterface)->get_reaper_parent(mInterface, which);
}

}  // namespace iplug
