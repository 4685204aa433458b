/*
 * Passes interface queries and releases to the COM helpers; object starts null, so a query that
 * writes nothing yields null.
 */
#include "platform/iplug/host_context.h"

#include "platform/vst3abi/com.h"

namespace iplug {

void* HostContext::QueryInterface(const uint8_t (&iid)[16]) const {
  void* object = nullptr;
  vst3abi::QueryInterface(mContext, iid, &object);
  return object;
}

void HostContext::Release(void* object) { vst3abi::Release(object); }

}  // namespace iplug
