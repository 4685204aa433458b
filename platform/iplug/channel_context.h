#pragma once
// What a VST3 host tells the plug-in about the track (channel) it sits on.

#include <cstdint>
#include <string>

namespace iplug {

struct ChannelContext {
  std::string name;  // UTF-8; empty when the host gave none
  int64_t index = 0;
  bool hasIndex = false;
  uint32_t colour = 0;  // ARGB; alpha 0 means the host gave no colour
  bool hasColour = false;
};

}  // namespace iplug
