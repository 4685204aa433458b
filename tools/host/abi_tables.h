#pragma once
// Function-table layouts that the ABI declarations give no C++ form of: a
// table begins with the three v3_funknown entries, then the interface's own.

#include "platform/vst3abi/vst3_abi.h"

namespace osmivane::host {

struct BStreamTable : v3_funknown {
  v3_bstream stream;
};

struct ComponentHandlerTable : v3_funknown {
  v3_component_handler handler;
};

}  // namespace osmivane::host
