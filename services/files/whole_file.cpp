/*
 * Opens a path, checks through the open descriptor that it is a regular file within the ceiling,
 * then reads step by step until read() reports the end. The template does the work for both kinds
 * of byte container; the overloads that return an optional wrap it and drop the reason for a
 * failure. Failures leave through Fail, which empties the container, so half-read content does not
 * reach the caller.
 */
#include "services/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace osmivane {
namespace {

constexpr size_t kStep = size_t(1) << 20;

// Closes the file on every return path; not copyable, since two owners would close the same number
// twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return mFd; }

 private:
  int mFd;
};

template <class Bytes>
WholeFileRead Fail(Bytes& bytes, WholeFileFailure failure, int error = 0, unsigned fileType = 0) {
  bytes.clear();
  return WholeFileRead{failure, error, fileType};
}

}  // namespace

template <class Bytes>
WholeFileRead ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes, Bytes& bytes,
                            bool (*interrupted)()) {
  bytes.clear();
  // Non-blocking so that a pipe or device under the name cannot hold the
  // caller in open(); it is refused below, and regular files ignore the flag.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0) return Fail(bytes, WholeFileFailure::kOpen, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return Fail(bytes, WholeFileFailure::kStat, errno);
  if (!S_ISREG(info.st_mode)) return Fail(bytes, WholeFileFailure::kNotRegular, 0, info.st_mode & S_IFMT);
  // Refuses early and sizes the reserve below; the loop still counts what it really reads, because
  // the file can grow after fstat().
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return Fail(bytes, WholeFileFailure::kTooLarge);
  bytes.reserve(static_cast<size_t>(info.st_size));
  for (;;) {
    if (interrupted != nullptr && interrupted()) return Fail(bytes, WholeFileFailure::kInterrupted);
    // One byte beyond the ceiling tells a file that grew while it was read.
    const uint64_t room = maxBytes + 1 - bytes.size();
    // With a ceiling of 10 and 10 bytes held, room is 1: the read gives 0 at the end of the file,
    // or one byte that trips the size check below.
    const size_t step = static_cast<size_t>(std::min<uint64_t>(kStep, room));
    const size_t had = bytes.size();
    bytes.resize(had + step);
    const ssize_t got = ::read(file.Get(), bytes.data() + had, step);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      // Nothing arrived, so the bytes added for this step go before the retry, which asks
      // `interrupted` again.
      bytes.resize(had);
      continue;
    }
    if (got < 0) return Fail(bytes, WholeFileFailure::kRead, errno);
    bytes.resize(had + static_cast<size_t>(got));
    if (got == 0) return {};
    if (bytes.size() > maxBytes) return Fail(bytes, WholeFileFailure::kTooLarge);
  }
}

// The template's body is visible only here, so each container type that callers use needs its
// instantiation.
template WholeFileRead ReadWholeFile(const std::filesystem::path&, uint64_t, std::string&, bool (*)());
template WholeFileRead ReadWholeFile(const std::filesystem::path&, uint64_t, std::vector<uint8_t>&, bool (*)());

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  return ReadWholeFile(path, kWholeFileMaxBytes);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes) {
  std::string content;
  if (ReadWholeFile(path, static_cast<uint64_t>(maxBytes), content).failure != WholeFileFailure::kNone) {
    return std::nullopt;
  }
  return content;
}

}  // namespace osmivane
