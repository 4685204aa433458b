#pragma once
// Reading a file whole: the one reader of the program and its tools (the
// update check's cache and marker files, preset files, the headless host's
// WAV inputs and saved states).
//
// Blocks on the file system on the calling thread; keeps no state, so any
// thread may call it. Failures are values: a file that cannot be opened, is
// not a regular file, cannot be read or is larger than the ceiling gives no
// content and says which of these it was; nothing is thrown or shown. Never
// reads more than the ceiling plus one byte, whatever the file holds, and
// reads in steps of at most 1 MiB, between which `interrupted` (when given)
// is asked, so a signal ends even a slow read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace osmivane {

inline constexpr size_t kWholeFileMaxBytes = 65536;

enum class WholeFileFailure {
  kNone,
  kOpen,         // open() failed; error holds errno
  kStat,         // fstat() failed; error holds errno
  kNotRegular,   // a folder, device, pipe or socket; fileType holds st_mode's type bits
  kTooLarge,     // more than the ceiling
  kRead,         // read() failed; error holds errno
  kInterrupted,  // `interrupted` said so between two steps
};

struct WholeFileRead {
  WholeFileFailure failure = WholeFileFailure::kNone;
  int error = 0;
  unsigned fileType = 0;
};

// Reads the file into `bytes` (std::string or std::vector<uint8_t>), which is
// left empty on failure.
template <class Bytes>
WholeFileRead ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes, Bytes& bytes,
                            bool (*interrupted)() = nullptr);

// The complete content (an empty file gives an empty string), or none.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// The same with a ceiling of the caller's, for a file whose writer may
// legitimately make it larger than kWholeFileMaxBytes.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace osmivane
