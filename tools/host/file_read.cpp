/*
 * Maps each outcome of ReadWholeFile to a flag and one sentence naming the path, so callers handle
 * no failure codes.
 */
#include "tools/host/file_read.h"

#include <sys/stat.h>

#include <cstring>

#include "services/files/whole_file.h"

namespace osmivane::host {
namespace {

// The wording matters to ReadRegularFile, which looks for a leading "not" to tell the fallback
// phrase from a named kind.
std::string KindOf(unsigned fileType) {
  if (S_ISDIR(fileType)) return "a folder";
  if (S_ISCHR(fileType) || S_ISBLK(fileType)) return "a device";
  if (S_ISFIFO(fileType)) return "a pipe";
  if (S_ISSOCK(fileType)) return "a socket";
  return "not a regular file";
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                         bool (*interrupted)()) {
  const WholeFileRead read = ReadWholeFile(path, maxBytes, bytes, interrupted);
  switch (read.failure) {
    case WholeFileFailure::kNone: return FileRead{true, {}};
    case WholeFileFailure::kOpen: return FileRead{false, "cannot open " + path + ": " + std::strerror(read.error)};
    case WholeFileFailure::kStat:
    case WholeFileFailure::kRead: return FileRead{false, "cannot read " + path + ": " + std::strerror(read.error)};
    case WholeFileFailure::kNotRegular: {
      const std::string kind = KindOf(read.fileType);
      // A folder reads "x is a folder, not a regular file"; the fallback already says so, so its
      // ending is left off.
      return FileRead{false, path + " is " + kind + (kind.rfind("not", 0) == 0 ? "" : ", not a regular file")};
    }
    case WholeFileFailure::kTooLarge:
      return FileRead{false, path + " is larger than the " + std::to_string(maxBytes) + " bytes the host reads"};
    case WholeFileFailure::kInterrupted: return FileRead{false, "stopped by a signal while reading " + path};
  }
  // The switch has no default, so compilers can warn about an unhandled enumerator; a value
  // outside the cases ends here.
  return FileRead{false, "cannot read " + path};
}

}  // namespace osmivane::host
