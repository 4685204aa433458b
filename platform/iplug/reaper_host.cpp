#include "platform/iplug/reaper_host.h"

#include "platform/iplug/vst3/com_object.h"

namespace iplug {

namespace {

v3_reaper_host_application* Table(void* interface) {
  return &(*static_cast<v3_reaper_host_application_cpp**>(interface))->reaper;
}

}  // namespace

std::unique_ptr<ReaperHost> ReaperHost::FromContext(const HostContext& context) {
  void* interface = nullptr;
  vst3::QueryInterface(context.Raw(), v3_reaper_host_application_iid, &interface);
  if (interface == nullptr) return nullptr;
  return std::unique_ptr<ReaperHost>(new ReaperHost(interface));
}

ReaperHost::~ReaperHost() { vst3::Release(mInterface); }

void* ReaperHost::GetReaperApi(const char* functionName) const {
  return Table(mInterface)->get_reaper_api(mInterface, functionName);
}

void* ReaperHost::GetReaperParent(uint32_t which) const {
  return Table(mInterface)->get_reaper_parent(mInterface, which);
}

}  // namespace iplug
