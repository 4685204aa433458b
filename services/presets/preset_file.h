#pragma once
// Reading and writing one preset file.
//
// Blocks on the file system; keeps no state, so any thread may call these
// (the plug-in calls them on its user-interface thread). Failures are values:
// false with the text the user reads; nothing is thrown or shown.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/presets/preset_format.h"

namespace osmivane {

// Fills `record` (its path set; a file without a name line is named by its
// stem). On failure `record` is untouched and `error` says why: "not an
// Osmivane preset: " or "the preset has no readable state: " with the file
// name, or that the file is larger than any preset.
bool ReadPreset(const PresetFormat& format, const std::filesystem::path& path, PresetRecord& record,
                std::string& error);

// The reading part of ReadPreset, on the file's text. After the header, lines
// come in any order and number (LF-ended, one CR before the LF dropped); each
// splits at its first "=": the last "name" line names the preset, the last
// "state" line decides the state; other lines are ignored.
bool ParsePresetText(const PresetFormat& format, std::string_view text, PresetRecord& record, std::string& error,
                     const std::string& fileName);

// Writes the preset file of that name (at UniquePresetPath for it).
bool WritePreset(const PresetFormat& format, const std::filesystem::path& folder, const std::string& name,
                 const std::vector<uint8_t>& state, std::string& error);

// Replaces the target in one move (WriteFileAtomically: a temporary file of
// this writer's own beside it), creating its folder first; a reader in any
// instance sees the old file or the new one. On failure: "could not write "
// and the full path.
bool WritePresetText(const std::filesystem::path& target, std::string_view text, std::string& error);

}  // namespace osmivane
