#pragma once
// OutputGuard: the last step of every audio block. It silences a block that
// holds a value no host should receive (NaN, an infinity, or a magnitude above
// the largest 32-bit float). On unless QUORVELLAN_OUTPUT_GUARD is exactly "off".

namespace osmivane {

struct OutputGuard {
  bool enabled = true;

  // Reads the environment once; any value but exactly "off" leaves it on.
  static OutputGuard FromEnvironment();
  static OutputGuard FromSetting(const char* value);
};

}  // namespace osmivane
