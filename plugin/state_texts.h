#pragma once
// The text settings of a saved state, changed without a plug-in instance: for
// scripted hosts that reach every setting the editor reaches through the
// instance's getState and setState.

#include <array>
#include <functional>
#include <string>
#include <string_view>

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

// The names scripts give the seven texts.
inline constexpr std::array<const char*, 7> kStateTextKeys = {
    "send-srt-host",    "send-srt-streamid", "send-srt-passphrase", "recv-ndi-source",
    "recv-srt-host",    "recv-srt-streamid", "recv-srt-passphrase"};

// Sets the text a key names; false for a key that names none.
bool SetStateText(std::string_view key, const std::string& value, SendSettings& send, ReceiveSettings& receive);
// True for the keys whose values are secrets and are never shown.
bool IsSecretStateText(std::string_view key);

}  // namespace osmivane
