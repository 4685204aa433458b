#pragma once
// Reading a small file whole, for the update check's cache and marker files.
//
// Blocks on the file system on the calling thread; keeps no state, so any
// thread may call it. Failures are values: a file that cannot be opened, is
// not a regular file, cannot be read or is larger than the ceiling gives no
// value; nothing is thrown or shown. Never reads more than the ceiling plus
// one byte, whatever the file holds.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace osmivane {

inline constexpr size_t kWholeFileMaxBytes = 65536;

// The complete content (an empty file gives an empty string), or none.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// The same with a ceiling of the caller's, for a file whose writer may
// legitimately make it larger than kWholeFileMaxBytes.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace osmivane
