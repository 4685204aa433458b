// Feeds arbitrary bytes to the preset file reader, as a damaged or hostile
// file in the shared preset folder would: it reads or refuses, and what it
// reads writes out and reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/presets/base64.h"
#include "services/presets/preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace osmivane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  PresetRecord record;
  std::string error;
  if (!ParsePresetText(kPresetFormat, text, record, error, "fuzz.osmpreset")) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (record.state.empty()) std::abort();
  std::vector<uint8_t> back;
  if (!Base64Decode(Base64Encode(record.state), back) || back != record.state) std::abort();
  return 0;
}
