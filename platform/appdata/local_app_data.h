#pragma once
// The user's local application-data folder, below which the maker keeps the
// files its plug-ins share (the update check's cache and marker, presets).
//
// On this platform: $XDG_DATA_HOME when it holds an absolute path, else
// ~/.local/share. A home that cannot be found, or is not absolute, gives no
// folder: callers then keep no files rather than write below whatever the
// process's current folder happens to be.
//
// Reads the environment (and the password database when HOME is unset);
// keeps no state, so any thread may call it.

#include <filesystem>
#include <optional>

namespace quorvellan::platform {

// The folder for the given XDG_DATA_HOME and home values (null: unset).
std::optional<std::filesystem::path> LocalAppDataFolderFor(const char* xdgDataHome, const char* home);

// The folder for this process's user.
std::optional<std::filesystem::path> LocalAppDataFolder();

}  // namespace quorvellan::platform
