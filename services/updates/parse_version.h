#pragma once
// A version text of the form a.b.c as the update feed and the product write
// it: three parts of 1 to 4 ASCII digits (leading zeros allowed), separated
// by single full stops, nothing before or after. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvellan::updates {

using Version = std::array<int32_t, 3>;

std::optional<Version> ParseVersion(std::string_view text);

}  // namespace quorvellan::updates
