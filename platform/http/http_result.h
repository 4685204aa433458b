#pragma once
// The result of one HTTP request. A plain value.

#include <cstdint>
#include <string>

namespace quorvellan::platform {

struct HttpResult {
  // The response's status code; 0 when no complete response was obtained.
  int32_t status = 0;
  // The body as received, at most kHttpBodyLimit bytes; empty when status is 0.
  std::string body;
};

inline constexpr size_t kHttpBodyLimit = 65536;

}  // namespace quorvellan::platform
