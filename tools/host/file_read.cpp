/*
 * Opens a path, refuses what is not a regular file or exceeds the limit, and appends the contents
 * to the caller's buffer step by step. Type and size come from the open descriptor, not the path,
 * so they describe the very file that is read. Every refusal leaves the buffer empty.
 */
#include "tools/host/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace osmivane::host {
namespace {

constexpr size_t kStep = size_t(1) << 20;

FileRead Refuse(std::string error) { return FileRead{false, std::move(error)}; }

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Closes the descriptor on every return path; copying is deleted because two owners would close it
// twice.
class Fd {
 public:
  explicit Fd(int fd) : mFd(fd) {}
  ~Fd() {
    if (mFd >= 0) ::close(mFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return mFd; }

 private:
  int mFd;
};

}  // namespace

FileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                         bool (*interrupted)()) {
  bytes.clear();
  // O_NONBLOCK: opening a pipe with no writer must not wait; it is refused below.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) return Refuse("cannot open " + path + ": " + std::strerror(errno));
  struct stat info{};
  if (::fstat(fd.Get(), &info) != 0) return Refuse("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    const std::string kind = KindOf(info.st_mode);
    // KindOf's fallback already says "not a regular file", so the suffix is left off there.
    return Refuse(path + " is " + kind + (kind.rfind("not", 0) == 0 ? "" : ", not a regular file"));
  }
  const auto tooLarge = [&] {
    return Refuse(path + " is larger than the " + std::to_string(maxBytes) + " bytes the host reads");
  };
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return tooLarge();
  bytes.reserve(static_cast<size_t>(info.st_size));
  for (;;) {
    if (interrupted != nullptr && interrupted()) {
      bytes.clear();
      return Refuse("stopped by a signal while reading " + path);
    }
    // One byte past the limit tells a file that grew while it was read.
    const uint64_t room = maxBytes + 1 - bytes.size();
    // With a limit of 10, the first read asks for 11 bytes: getting 11 means too large, getting 10
    // leaves room for 1 more, and a read of 0 then ends the file.
    const size_t step = static_cast<size_t>(std::min<uint64_t>(kStep, room));
    const size_t had = bytes.size();
    bytes.resize(had + step);
    const ssize_t got = ::read(fd.Get(), bytes.data() + had, step);
    // Nothing was read, so the buffer shrinks back and the loop asks `interrupted` again before
    // retrying.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) {
      // Saved first, since later calls may change errno.
      const int failure = errno;
      bytes.clear();
      return Refuse("cannot read " + path + ": " + std::strerror(failure));
    }
    bytes.resize(had + static_cast<size_t>(got));
    if (got == 0) return FileRead{true, {}};
    if (bytes.size() > maxBytes) {
      bytes.clear();
      return tooLarge();
    }
  }
}

}  // namespace osmivane::host
