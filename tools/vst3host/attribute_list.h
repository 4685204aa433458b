#pragma once
// AttributeList and HostMessage: the host's IAttributeList and IMessage. The
// host fills attribute lists for the channel context; the plug-in may make
// either through IHostApplication::createInstance. Reference counted: each
// object deletes itself when its last reference goes. One thread at a time.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class AttributeList {
 public:
  // A new list with one reference; give its Interface() to the plug-in.
  static AttributeList* Create() { return new AttributeList(); }

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release();

  void SetInt(const std::string& id, int64_t value) { mValues[id] = value; }
  void SetString(const std::string& id, const std::u16string& value) { mValues[id] = value; }

 private:
  using Value = std::variant<int64_t, double, std::u16string, std::vector<uint8_t>>;
  using FaceT = vst3abi::Face<v3_attribute_list_cpp, AttributeList>;
  static const v3_attribute_list_cpp kTable;

  AttributeList() = default;
  v3_result GetString(const char* id, int16_t* out, uint32_t bytes) const;
  v3_result GetBinary(const char* id, const void** data, uint32_t* size) const;

  FaceT mFace{&kTable, this};
  std::atomic<uint32_t> mRefs{1};
  std::map<std::string, Value> mValues;
};

class HostMessage {
 public:
  static HostMessage* Create();

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release();

 private:
  using FaceT = vst3abi::Face<v3_message_cpp, HostMessage>;
  static const v3_message_cpp kTable;

  HostMessage() = default;
  ~HostMessage();

  FaceT mFace{&kTable, this};
  std::atomic<uint32_t> mRefs{1};
  std::string mId;
  AttributeList* mAttributes = nullptr;
};

}  // namespace osmivane::host
