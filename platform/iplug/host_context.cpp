#include "platform/iplug/host_context.h"

#include "platform/iplug/vst3/com_object.h"

namespace iplug {

void* HostContext::QueryInterface(const uint8_t (&iid)[16]) const {
  void* object = nullptr;
  vst3::QueryInterface(mContext, iid, &object);
  return object;
}

void HostContext::Release(void* object) { vst3::Release(object); }

}  // namespace iplug
