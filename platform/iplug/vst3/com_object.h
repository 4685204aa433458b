#pragma once
// Small helpers for serving VST3 C ABI interfaces from C++ objects.
// An interface pointer handed to the host is the address of a Face: its first
// member points to the interface's function table, the second to its owner.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/vst3abi/vst3_abi.h"

namespace iplug::vst3 {

template <typename Table, typename Owner>
struct Face {
  const Table* table;
  Owner* owner;
  static Owner* Of(void* self) { return static_cast<Face*>(self)->owner; }
};

inline bool SameIid(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// Calls query_interface on any interface pointer of the ABI.
inline v3_result QueryInterface(void* object, const v3_tuid iid, void** out) {
  *out = nullptr;
  if (object == nullptr) return V3_NO_INTERFACE;
  auto** unknown = static_cast<v3_funknown**>(object);
  return (*unknown)->query_interface(object, iid, out);
}
inline uint32_t AddRef(void* object) {
  return object ? (*static_cast<v3_funknown**>(object))->ref(object) : 0;
}
inline uint32_t Release(void* object) {
  return object ? (*static_cast<v3_funknown**>(object))->unref(object) : 0;
}

// Copies a UTF-8 text into a fixed char field, always terminated.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace iplug::vst3
