#include "services/files/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

namespace osmivane {
namespace {

// Another writer may hold the same random name; a fresh number is drawn then.
constexpr int kNameAttempts = 8;

bool RandomNumber(uint32_t& out) {
  for (;;) {
    const ssize_t n = ::getrandom(&out, sizeof out, 0);
    if (n == static_cast<ssize_t>(sizeof out)) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool FsyncRetrying(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Opens a new temporary file beside the target; -1 when none could be made.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    uint32_t number = 0;
    if (!RandomNumber(number)) return -1;
    tempPath = target;
    tempPath += ".tmp-" + std::to_string(number);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes, syncs and closes; the descriptor is closed on every path.
bool FillAndClose(int fd, std::string_view content) {
  const bool written = WriteAll(fd, content) && FsyncRetrying(fd);
  // A close error can report a failed write-back; its descriptor is gone
  // either way (Linux never leaves it open after EINTR), so no retry.
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

// Makes the rename itself durable. The new content is already in place when
// this runs, so a failure here does not make the write a failure.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  FsyncRetrying(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content) {
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails the open below
    std::filesystem::create_directories(folder, ignored);
  }
  std::filesystem::path tempPath;
  const int fd = CreateTemporary(target, tempPath);
  if (fd < 0) return false;
  if (!FillAndClose(fd, content) || ::rename(tempPath.c_str(), target.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace osmivane
