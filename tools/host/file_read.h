#pragma once
// Reads a whole file the host was pointed at (a WAV input, a saved state)
// without trusting it, through the program's one whole-file reader: only a
// regular file is read (a folder, a device, a pipe or a socket is refused by
// name), no more than a stated number of bytes, and in bounded steps between
// which `interrupted` is asked, so a signal ends even a slow read. The
// failure comes back in the host's own words, naming the path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace osmivane::host {

struct FileRead {
  bool ok = false;
  std::string error;  // plain-English reason, naming the path, when not ok
};

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                         bool (*interrupted)() = nullptr);

}  // namespace osmivane::host
