// Preset operations. The preset store is not part of this build yet: nothing
// parks a pending save (only the editor's save-as does), so this is not
// reached until both exist.

#include "plugin/osmivane.h"

namespace osmivane {

void Osmivane::SavePreset(const std::string&, bool) {}

}  // namespace osmivane
