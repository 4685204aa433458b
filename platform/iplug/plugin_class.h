#pragma once
// The one plug-in class a module offers, as the plug-in describes it to the
// format binding's factory. The plug-in's module entry defines
// GetPluginClass(); the binding exports the module's entry points.

#include <array>
#include <cstdint>
#include <string>

namespace iplug {

class IPlugVST3;

struct PluginClass {
  // factory information
  std::string vendor;
  std::string url;
  std::string email;
  int32_t factoryFlags = 16;  // kUnicode
  // the class
  std::array<uint8_t, 16> classId{};
  int32_t cardinality = 0x7FFFFFFF;  // kManyInstances
  std::string category;
  std::string name;
  uint32_t classFlags = 0;
  std::string subCategories;
  std::string classVendor;
  std::string version;
  std::string sdkVersion;
  // Makes one instance; null when it could not be made.
  IPlugVST3* (*createInstance)() = nullptr;
};

// Defined by the plug-in.
const PluginClass& GetPluginClass();

// A class id from four 32-bit words in the inline-UID layout of this platform
// (on Linux each word big-endian, in order).
constexpr std::array<uint8_t, 16> MakeClassId(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
  std::array<uint8_t, 16> id{};
  const uint32_t words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) id[w * 4 + b] = static_cast<uint8_t>(words[w] >> (24 - 8 * b));
  }
  return id;
}

}  // namespace iplug
