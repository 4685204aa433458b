#pragma once
// The two versions the looping writer alternates between: different lengths
// and bytes, so a torn or half-replaced file matches neither.

#include <string>

namespace osmivane::test {

inline std::string ProbeVersion(int which) {
  return which == 0 ? std::string(60000, 'a') : std::string(41000, 'b') + "end";
}

}  // namespace osmivane::test
