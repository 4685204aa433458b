#pragma once
// The preset folder and the files in it: listing, collecting the presets
// they hold, removing one. Several instances and processes share the folder;
// nothing is coordinated between them beyond each write replacing its file
// in one move, so a list is what the folder held when it was read.
//
// Blocks on the file system; keeps no state. The plug-in calls these on its
// user-interface thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "services/presets/preset_format.h"

namespace osmivane {

// The local application-data folder / "Osmivane" / "Presets" (not created
// here); empty when this user has no application-data folder.
std::filesystem::path PresetFolder();

// The regular files directly in the folder whose extension is exactly the
// given one; none when the folder is not a directory. An error while the
// folder is read is thrown (std::filesystem::filesystem_error).
std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension);

// The presets the folder's files hold, sorted by name in byte order; files
// that are not presets are left out without a word. Throws as above.
std::vector<PresetRecord> CollectPresets(const PresetFormat& format, const std::filesystem::path& folder);

// True only when a file was removed; else "could not delete " + file name.
bool RemovePresetFile(const std::filesystem::path& path, std::string& error);

}  // namespace osmivane
