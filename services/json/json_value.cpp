/*
 * Looks up object members by linear scan; the returned pointer refers into the object's own
 * vector.
 */
#include "services/json/json_value.h"

namespace osmivane {

const JsonValue* JsonValue::Find(std::string_view key) const {
  if (type != JsonType::kObject) return nullptr;
  for (const JsonMember& member : object) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

}  // namespace osmivane
