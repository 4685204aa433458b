// libFuzzer target: any bytes through the JSON reader, checking what its
// callers rely on: no crash, the depth bound held, and quoting any text
// reads back as the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/json/json_reader.h"
#include "services/json/json_writer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

int Depth(const osmivane::JsonValue& value) {
  int deepest = 0;
  for (const auto& element : value.array) deepest = std::max(deepest, 1 + Depth(element));
  for (const auto& member : value.object) deepest = std::max(deepest, 1 + Depth(member.value));
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osmivane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto value = ParseJson(text)) Check(Depth(*value) <= kJsonMaxDepth);

  const auto quoted = ParseJson(JsonQuote(text));
  Check(quoted && quoted->type == JsonType::kString && quoted->string == text);
  return 0;
}
