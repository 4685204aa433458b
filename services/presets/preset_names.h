#pragma once
// How a preset name finds its file: a safe file name made from the name (the
// characters no file system takes, control bytes and reserved device names
// mended, cut on a character boundary), then the first free or same-named
// file among "stem", "stem-1" ... "stem-999".
//
// Blocks on the file system (UniquePresetPath reads the candidates); keeps
// no state. Run on the user-interface thread of the instance that calls it.

#include <filesystem>
#include <string>
#include <string_view>

#include "services/presets/preset_format.h"

namespace osmivane {

// A typed name as it is saved and shown: CR and LF as spaces (a file's name
// line holds no line break), spaces and tabs trimmed from both ends.
std::string CleanPresetName(std::string_view name);

// folder / (stem + extension) for the name, before any clash is resolved.
std::filesystem::path PresetPathForName(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view extension, std::string_view fallbackStem);

// The path under which a preset of that name is stored or will be stored.
std::filesystem::path UniquePresetPath(const PresetFormat& format, const std::filesystem::path& folder,
                                       const std::string& name);

}  // namespace osmivane
