#pragma once
// Where the maker's plug-ins meet: the maker's site, from which the feed
// address and every download address are formed, and the data folder they
// share (the update check's cache and marker).

#include <filesystem>
#include <string_view>

namespace quorvellan::updates {

// HTTPS scheme and host, no trailing solidus. A constant of the product:
// neither the feed, the configuration nor the environment changes it, so a
// download address is only ever a page on this site.
inline constexpr std::string_view kMakerSiteAddress = "https://quorvellan.com";

// base / "Quorvellan" / "Licences" for an absolute base (UTF-8); an empty path
// (no folder) for anything else, so that nothing is ever kept below the
// process's current folder by accident.
std::filesystem::path MakerDataFolder(std::string_view base);

}  // namespace quorvellan::updates
