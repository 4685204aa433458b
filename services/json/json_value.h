#pragma once
// One value of a JSON document as the program's own reader builds it.
//
// A plain value type: it owns its whole subtree, moves with it and frees it
// when destroyed. Only the field that matches `type` carries meaning; the
// others keep their defaults. Object members stay in document order and a key
// that occurs twice gives two members (nothing is merged or dropped).
// No shared state: a value may be read from any thread that owns it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane {

struct JsonMember;

enum class JsonType : int32_t {
  kNull = 0,
  kBool = 1,
  kNumber = 2,
  kString = 3,
  kArray = 4,
  kObject = 5,
};

struct JsonValue {
  JsonType type = JsonType::kNull;
  bool boolean = false;                                  // kBool only
  double number = 0.0;                                   // kNumber only
  std::string string;                                    // kString only; bytes as read
  std::vector<JsonValue> array;                          // kArray only, in document order
  std::vector<JsonMember> object;                        // kObject only, in document order

  // The value of the first member whose key has exactly these bytes; null
  // when there is none or this is not an object. Later duplicates are never
  // returned. Keys are compared byte for byte (no case folding).
  const JsonValue* Find(std::string_view key) const;
};

// One member of an object: its key as read and its value.
struct JsonMember {
  std::string key;
  JsonValue value;
};

}  // namespace osmivane
