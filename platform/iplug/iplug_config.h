#pragma once
// The framework configuration a plug-in hands its base class, and the
// per-instance information the format binding passes to the constructor.

#include <cstdint>
#include <string>

namespace iplug {

struct Config {
  int nParams = 0;
  int nPresets = 1;
  std::string channelIOStr;  // e.g. "1-1 2-2": the channel layouts offered, in:out
  std::string pluginName;
  std::string productName;
  std::string mfrName;
  int vendorVersion = 0;  // major * 65536 + minor * 256 + patch
  uint32_t uniqueID = 0;  // four characters, first in the most significant byte
  uint32_t mfrID = 0;
  int latency = 0;
  bool plugDoesChunks = false;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  bool plugHostResize = false;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
};

// What the format binding knows of the new instance when it constructs it.
struct InstanceInfo {};

// Four characters as a 32-bit word, the first in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr int VendorVersion(int major, int minor, int patch) { return major * 65536 + minor * 256 + patch; }

}  // namespace iplug
