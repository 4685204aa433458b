#pragma once
// A channel context as the VST3 binding hands it to the plug-in.

#include <cstdint>
#include <string>

#include "platform/iplug/iplug_vst3.h"

namespace osmivane::test {

inline iplug::ChannelContext Channel(const std::string& name, int64_t index, uint32_t argb = 0) {
  iplug::ChannelContext context;
  context.name = name;
  context.index = index;
  context.hasIndex = true;
  context.colour = argb;
  context.hasColour = argb != 0;
  return context;
}

}  // namespace osmivane::test
