#pragma once
// ParseTypedNumber: the number at the start of a typed text, clamped to
// [minimum, maximum]. White space (space and tab) may lead and may follow
// the sign; the sign is "+", "-" or U+2212; the decimal separator "." or
// ","; anything after the number (a unit) is ignored. Nothing when the text
// holds no digit where the number should be. No platform; any thread.

#include <optional>
#include <string_view>

namespace osmivane {

std::optional<double> ParseTypedNumber(std::string_view text, double minimum, double maximum);

}  // namespace osmivane
