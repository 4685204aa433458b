#pragma once
// Work on a saved state chunk without a plug-in instance: for scripted hosts
// that change the text settings of a running instance through its state.

#include <functional>

#include "platform/iplug/ibytechunk.h"
#include "plugin/text_settings.h"

namespace osmivane {

// Copies a state (as getState gave it, the framework's trailing bytes
// included) into `edited` with its text settings changed by `edit`, which
// sees the texts the state holds (empty ones for versions that had none).
// Every other field stays as it was; older versions come out as version 3.
// False, with `edited` unspecified, when the state is not this format or is
// broken.
bool EditStateTexts(const iplug::IByteChunk& state, iplug::IByteChunk& edited,
                    const std::function<void(SendSettings&, ReceiveSettings&)>& edit);

}  // namespace osmivane
