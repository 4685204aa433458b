/*
 * Implements two reference-counted objects that a plug-in reaches through C function tables. The
 * table entries take the raw interface pointer, turn it back into the object with FaceT::Of and
 * work on its members. An attribute list is one map from id to a typed value: setters replace what
 * the id held, getters answer only when the stored type is the one asked for. A message holds one
 * reference to a list of its own and drops it when it is destroyed.
 */
#include "tools/vst3host/attribute_list.h"

#include <algorithm>

namespace osmivane::host {

const v3_attribute_list_cpp AttributeList::kTable = [] {
  v3_attribute_list_cpp t{};
  FaceT::FillUnknown(t);
  t.attrlist.set_int = [](void* self, const char* id, int64_t value) -> v3_result {
    if (id == nullptr) return V3_INVALID_ARG;
    // The entry takes on the type of the new value: a set_int on an id that held a double leaves
    // an int64_t there, and get_float on it then returns V3_FALSE.
    FaceT::Of(self)->mValues[id] = value;
    return V3_OK;
  };
  t.attrlist.get_int = [](void* self, const char* id, int64_t* value) -> v3_result {
    if (id == nullptr || value == nullptr) return V3_INVALID_ARG;
    const auto& values = FaceT::Of(self)->mValues;
    auto it = values.find(id);
    // A missing id and a value of another type give the same answer, and *value stays as the
    // caller left it. Integers and floats are not converted into each other.
    if (it == values.end() || !std::holds_alternative<int64_t>(it->second)) return V3_FALSE;
    *value = std::get<int64_t>(it->second);
    return V3_OK;
  };
  t.attrlist.set_float = [](void* self, const char* id, double value) -> v3_result {
    if (id == nullptr) return V3_INVALID_ARG;
    FaceT::Of(self)->mValues[id] = value;
    return V3_OK;
  };
  t.attrlist.get_float = [](void* self, const char* id, double* value) -> v3_result {
    if (id == nullptr || value == nullptr) return V3_INVALID_ARG;
    const auto& values = FaceT::Of(self)->mValues;
    auto it = values.find(id);
    if (it == values.end() || !std::holds_alternative<double>(it->second)) return V3_FALSE;
    *value = std::get<double>(it->second);
    return V3_OK;
  };
  t.attrlist.set_string = [](void* self, const char* id, const int16_t* text) -> v3_result {
    if (id == nullptr || text == nullptr) return V3_INVALID_ARG;
    std::u16string value;
    // No length comes with the text, so the caller must end it with a zero unit.
    for (size_t i = 0; text[i] != 0; ++i) value += static_cast<char16_t>(text[i]);
    FaceT::Of(self)->mValues[id] = std::move(value);
    return V3_OK;
  };
  t.attrlist.get_string = [](void* self, const char* id, int16_t* out, uint32_t bytes) {
    return FaceT::Of(self)->GetString(id, out, bytes);
  };
  t.attrlist.set_binary = [](void* self, const char* id, const void* data, uint32_t size) -> v3_result {
    // Null data is accepted with size 0 and stores an empty value, which is still found later,
    // unlike an id never set.
    if (id == nullptr || (data == nullptr && size > 0)) return V3_INVALID_ARG;
    const auto* p = static_cast<const uint8_t*>(data);
    FaceT::Of(self)->mValues[id] = std::vector<uint8_t>(p, p + size);
    return V3_OK;
  };
  t.attrlist.get_binary = [](void* self, const char* id, const void** data, uint32_t* size) {
    return FaceT::Of(self)->GetBinary(id, data, size);
  };
  return t;
}();

v3_result AttributeList::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_attribute_list_iid)) {
    // The caller gets a reference of its own and owes one Release for it.
    AddRef();
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

uint32_t AttributeList::Release() {
  // The count goes into a local because mRefs is gone once the object has deleted itself.
  const uint32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

// The size is in bytes, as the interface gives it; the text is cut to fit
// and always terminated.
v3_result AttributeList::GetString(const char* id, int16_t* out, uint32_t bytes) const {
  if (id == nullptr || out == nullptr || bytes < sizeof(int16_t)) return V3_INVALID_ARG;
  auto it = mValues.find(id);
  if (it == mValues.end() || !std::holds_alternative<std::u16string>(it->second)) return V3_FALSE;
  const std::u16string& text = std::get<std::u16string>(it->second);
  const size_t units = bytes / sizeof(int16_t);
  // One unit is kept for the terminator; the size check above makes units at least 1, so units - 1
  // cannot wrap. With 8 bytes, units is 4 and "Drums" comes out as "Dru" plus the zero.
  const size_t n = std::min(text.size(), units - 1);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(text[i]);
  out[n] = 0;
  return V3_OK;
}

v3_result AttributeList::GetBinary(const char* id, const void** data, uint32_t* size) const {
  if (id == nullptr || data == nullptr || size == nullptr) return V3_INVALID_ARG;
  auto it = mValues.find(id);
  if (it == mValues.end() || !std::holds_alternative<std::vector<uint8_t>>(it->second)) return V3_FALSE;
  // The caller gets a pointer into the stored vector, not a copy: it holds until the id is set
  // again or the list is deleted.
  const auto& bytes = std::get<std::vector<uint8_t>>(it->second);
  *data = bytes.data();
  *size = static_cast<uint32_t>(bytes.size());
  return V3_OK;
}

const v3_message_cpp HostMessage::kTable = [] {
  v3_message_cpp t{};
  FaceT::FillUnknown(t);
  // The pointer is into mId, so it holds only until the next set_message_id or the end of the
  // message.
  t.msg.get_message_id = [](void* self) -> const char* { return FaceT::Of(self)->mId.c_str(); };
  t.msg.set_message_id = [](void* self, const char* id) { FaceT::Of(self)->mId = id ? id : ""; };
  t.msg.get_attributes = [](void* self) -> v3_attribute_list** {
    // No reference is added here; a caller that keeps the list beyond the message must add one
    // itself.
    return static_cast<v3_attribute_list**>(FaceT::Of(self)->mAttributes->Interface());
  };
  return t;
}();

HostMessage* HostMessage::Create() {
  auto* message = new HostMessage();
  message->mAttributes = AttributeList::Create();
  return message;
}

HostMessage::~HostMessage() {
  // Drops only the message's own reference, so a list that someone else still references lives on.
  if (mAttributes) mAttributes->Release();
}

v3_result HostMessage::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_message_iid)) {
    AddRef();
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

uint32_t HostMessage::Release() {
  const uint32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

}  // namespace osmivane::host
