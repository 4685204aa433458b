/*
 * Finds, lists and deletes the user's preset files. PresetFolder supplies the directory,
 * CollectPresets reads what ListFilesWithExtension finds in it, and each record's path can later
 * go to RemovePresetFile.
 */
#include "services/presets/preset_store.h"

#include <algorithm>
#include <system_error>

#include "platform/appdata/local_app_data.h"
#include "services/presets/preset_file.h"

namespace osmivane {

std::filesystem::path PresetFolder() {
  const auto appData = quorvellan::platform::LocalAppDataFolder();
  // An empty path stands for "no folder"; ListFilesWithExtension then returns an empty list, as
  // that is no directory.
  if (!appData) return {};
  return *appData / std::string(kPresetFormat.folderWord) / "Presets";
}

std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code notThere;
  if (!std::filesystem::is_directory(folder, notThere)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code unreadable;
    if (entry.is_regular_file(unreadable) && entry.path().extension().string() == extension) files.push_back(entry.path());
  }
  return files;
}

std::vector<PresetRecord> CollectPresets(const PresetFormat& format, const std::filesystem::path& folder) {
  std::vector<PresetRecord> records;
  for (const std::filesystem::path& path : ListFilesWithExtension(folder, format.extension)) {
    PresetRecord record;
    std::string error;
    // A file that fails to parse is left out and its error text dropped, so one bad file does not
    // hide the others.
    if (ReadPreset(format, path, record, error)) records.push_back(std::move(record));
  }
  // Compares bytes, so "Zoo" precedes "apple"; the order of equal names is unspecified.
  std::sort(records.begin(), records.end(),
            [](const PresetRecord& a, const PresetRecord& b) { return a.name < b.name; });
  return records;
}

bool RemovePresetFile(const std::filesystem::path& path, std::string& error) {
  std::error_code failure;
  // A file already gone makes remove return false without an error code, and is reported as a
  // failure too.
  if (std::filesystem::remove(path, failure) && !failure) return true;
  error = "could not delete " + path.filename().string();
  return false;
}

}  // namespace osmivane
