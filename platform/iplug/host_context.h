#pragma once
// iplug::HostContext: the host context the host hands the plug-in at
// initialize, kept opaque so that plug-in code never sees the VST3 ABI.

#include <cstdint>

namespace iplug {

class HostContext {
 public:
  HostContext() = default;
  explicit HostContext(void* funknown) : mContext(funknown) {}

  bool IsValid() const { return mContext != nullptr; }
  // Asks the host context for an interface by its 16-byte id; the returned
  // interface pointer carries one reference the caller must release with
  // Release. Null when the host does not offer it.
  void* QueryInterface(const uint8_t (&iid)[16]) const;
  static void Release(void* object);

  void* Raw() const { return mContext; }

 private:
  void* mContext = nullptr;
};

}  // namespace iplug
