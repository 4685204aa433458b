#include "engine/output_guard.h"

#include <cstdlib>
#include <cstring>

namespace osmivane {

OutputGuard OutputGuard::FromSetting(const char* value) {
  return OutputGuard{!(value != nullptr && std::strcmp(value, "off") == 0)};
}

OutputGuard OutputGuard::FromEnvironment() { return FromSetting(std::getenv("QUORVELLAN_OUTPUT_GUARD")); }

}  // namespace osmivane
