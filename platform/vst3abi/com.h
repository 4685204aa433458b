#pragma once
// Small helpers for both sides of the VST3 C ABI: the plug-in's binding and
// the host's objects.
//
// Calling an interface: ComPtr holds one reference to an interface pointer
// (T** in the ABI: a pointer to a pointer to T's function table) and releases
// it when it goes; QueryInterface, AddRef and Release call any interface.
//
// Serving an interface: an object hands out the address of a Face, whose
// first member points to a function table and whose second is the owner; the
// static thunks find the owner again.

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/vst3abi/vst3_abi.h"

namespace vst3abi {

inline bool SameIid(const v3_tuid a, const v3_tuid b) { return std::memcmp(a, b, sizeof(v3_tuid)) == 0; }

// Calls query_interface on any interface pointer of the ABI.
inline v3_result QueryInterface(void* object, const v3_tuid iid, void** out) {
  *out = nullptr;
  if (object == nullptr) return V3_NO_INTERFACE;
  return (*static_cast<v3_funknown**>(object))->query_interface(object, iid, out);
}
inline uint32_t AddRef(void* object) {
  return object ? (*static_cast<v3_funknown**>(object))->ref(object) : 0;
}
inline uint32_t Release(void* object) {
  return object ? (*static_cast<v3_funknown**>(object))->unref(object) : 0;
}

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Adopts a pointer that already carries one reference for us.
  static ComPtr Adopt(void* raw) {
    ComPtr p;
    p.mPtr = static_cast<T**>(raw);
    return p;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : mPtr(std::exchange(other.mPtr, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      mPtr = std::exchange(other.mPtr, nullptr);
    }
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Gives up our reference; returns the count the object reports after it.
  uint32_t Reset() { return Release(std::exchange(mPtr, nullptr)); }
  T** Get() const { return mPtr; }
  T* operator->() const { return *mPtr; }
  explicit operator bool() const { return mPtr != nullptr; }

  // Asks for another interface of the same object; empty when it is not offered.
  template <typename U>
  ComPtr<U> Query(const v3_tuid iid) const {
    void* out = nullptr;
    if (QueryInterface(mPtr, iid, &out) != V3_OK || out == nullptr) return {};
    return ComPtr<U>::Adopt(out);
  }

 private:
  T** mPtr = nullptr;
};

// An interface served by one of our objects.
template <typename Table, typename Owner>
struct Face {
  const Table* table;
  Owner* owner;

  static Owner* Of(void* self) { return static_cast<Face*>(self)->owner; }
  void* Pointer() { return this; }

  // Fills the three v3_funknown entries of a table from the owner's
  // Query(iid, out), AddRef() and Release().
  static void FillUnknown(Table& t) {
    t.query_interface = [](void* self, const v3_tuid iid, void** out) -> v3_result {
      return Of(self)->Query(iid, out);
    };
    t.ref = [](void* self) -> uint32_t { return Of(self)->AddRef(); };
    t.unref = [](void* self) -> uint32_t { return Of(self)->Release(); };
  }
};

}  // namespace vst3abi
