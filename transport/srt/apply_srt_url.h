#pragma once
// ApplySrtUrl: spreads a typed or pasted srt:// address over the texts of an
// SRT side and gives back the numbers it holds, for the caller to apply to
// its own settings (the plug-in sets its port and latency parameters).
//
// UI thread: the texts are the caller's copies, stored back under the
// settings mutex afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace osmivane::srt {

// The port and the latency in milliseconds of a pasted address, when it
// holds them.
struct SrtUrlNumbers {
  std::optional<int32_t> port;
  std::optional<int32_t> latency;
};

// The host text always becomes the address's host (also when empty); the
// stream id and passphrase texts change only when the address holds them.
SrtUrlNumbers ApplySrtUrl(std::string_view pasted, std::string& host, std::string& streamId,
                          std::string& passphrase);

}  // namespace osmivane::srt
