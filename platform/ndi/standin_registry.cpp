/*
 * Lets processes on one computer find each other's sources through files in a shared folder. Claim
 * writes an entry to a temporary file it has locked and links it to a name that EntryFileName
 * derives from the source name; LookupSource derives the same name, and ListSources scans the
 * folder. Both read through ReadEntry, which takes a lock held elsewhere as the sign of life. The
 * processes share nothing but the folder, so they must agree on its path, the hash and the text
 * format.
 */
#include "platform/ndi/standin_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/ndi/ndi_standin_control.h"
#include "platform/ndi/standin_wire.h"

namespace osmivane::ndi_standin {
namespace {

constexpr std::string_view kEntryMagic = "OSMNDI1\n";
constexpr std::string_view kEntrySuffix = ".src";
constexpr size_t kMaxEntryBytes = 4096;

// Empty when path is a real folder of this user that nobody else may write
// into; otherwise which of those it is not.
std::string FolderProblem(const std::string& path) {
  const std::string folder = "the NDI registry folder " + path;
  struct stat info{};
  // lstat examines the last path component itself; stat would follow a link, and the symbolic link
  // test below could never succeed.
  if (lstat(path.c_str(), &info) != 0) return folder + " cannot be read: " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return folder + " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (info.st_uid != geteuid()) return folder + " is not owned by this user";
  if ((info.st_mode & S_IWOTH) != 0) return folder + " is writable by every user";
  return {};
}

RegistryFolderCheck CheckFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    return {std::nullopt, "the NDI registry folder \"" + path + "\" is not an absolute path"};
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return {std::nullopt, "the NDI registry folder " + path + " cannot be made: " + std::strerror(errno)};
  }
  std::string problem = FolderProblem(path);
  if (!problem.empty()) return {std::nullopt, std::move(problem)};
  return {path, {}};
}

// The result ends up in file names that other processes compute for themselves, so a changed
// constant or step order would hide their entries.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Takes one decimal line off the front of text, which moves on only when the whole line is a
// number in range. From "5961\n77\nA" it yields 5961 and leaves "77\nA"; an empty line, "12x" or a
// missing newline fails.
bool ReadNumber(std::string_view& text, int64_t low, int64_t high, int64_t& out) {
  size_t newline = text.find('\n');
  if (newline == std::string_view::npos || newline == 0) return false;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + newline, value);
  if (ec != std::errc() || end != text.data() + newline || value < low || value > high) return false;
  out = value;
  text.remove_prefix(newline + 1);
  return true;
}

std::optional<std::string> ReadSmallFile(int fd) {
  // One byte beyond the limit is asked for, so 4096 bytes are accepted and a 4097th shows the file
  // to be too long.
  std::string text(kMaxEntryBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = pread(fd, text.data() + got, text.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += size_t(n);
  }
  if (got > kMaxEntryBytes) return std::nullopt;
  text.resize(got);
  return text;
}

// Opens an entry; when liveOnly, nothing unless its owner still holds the lock.
std::optional<RegistryEntry> ReadEntry(const std::string& path, bool liveOnly) {
  // O_NONBLOCK keeps open from hanging on a FIFO that bears an entry's name; the fstat below then
  // turns away anything but a regular file.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return std::nullopt;
  struct stat info{};
  if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // A flock lock belongs to the open file, not the process, so this also recognises an owner in
  // the same process. A shared lock gained here goes when fd closes.
  if (liveOnly && flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) return std::nullopt;  // nobody holds it: stale
  std::optional<std::string> text = ReadSmallFile(fd.Get());
  if (!text) return std::nullopt;
  return ParseEntry(*text);
}

// Removes the entry at path when its owner is gone. Holding the lock while
// checking that the path still names the same file keeps a live newcomer safe.
void RemoveIfStale(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return;
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat held{}, named{};
  if (fstat(fd.Get(), &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
      held.st_dev == named.st_dev)
    unlink(path.c_str());
}

std::string TemporaryPath(const std::string& folder) {
  static std::atomic<uint64_t> counter{0};
  return folder + "/tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

// A folder chosen by the first variable is final: if it fails its checks, the later choices are
// not tried. An empty value counts as unset, and a relative XDG_RUNTIME_DIR falls through to /tmp.
RegistryFolderCheck CheckRegistryFolder() {
  if (const char* chosen = std::getenv(OSMIVANE_NDI_ENV_REGISTRY); chosen != nullptr && chosen[0] != '\0')
    return CheckFolder(chosen);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    return CheckFolder(std::string(runtime) + "/osmivane-ndi");
  return CheckFolder("/tmp/osmivane-ndi-" + std::to_string(geteuid()));
}

std::optional<std::string> RegistryFolder() { return CheckRegistryFolder().folder; }

std::string FullSourceName(std::string_view name) {
  std::string label;
  if (const char* machine = std::getenv(OSMIVANE_NDI_ENV_MACHINE); machine != nullptr && machine[0] != '\0') {
    label = machine;
  } else {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) label = host;
    if (label.empty()) label = "localhost";
  }
  return label + " (" + std::string(name) + ")";
}

std::string EntryFileName(std::string_view fullName) {
  static const char* digits = "0123456789abcdef";
  uint64_t hash = Fnv1a(fullName);
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[size_t(i)] = digits[hash & 15];
  return name + std::string(kEntrySuffix);
}

std::string EncodeEntry(const RegistryEntry& entry) {
  // The name goes last without a newline, because ParseEntry takes all that follows the pid line
  // as the name.
  return std::string(kEntryMagic) + std::to_string(entry.port) + "\n" + std::to_string(entry.pid) + "\n" + entry.name;
}

std::optional<RegistryEntry> ParseEntry(std::string_view text) {
  if (text.substr(0, kEntryMagic.size()) != kEntryMagic) return std::nullopt;
  text.remove_prefix(kEntryMagic.size());
  int64_t port = 0, pid = 0;
  if (!ReadNumber(text, 1, 65535, port) || !ReadNumber(text, 1, INT32_MAX, pid)) return std::nullopt;
  if (!ValidName(text)) return std::nullopt;
  return RegistryEntry{std::string(text), uint16_t(port), int32_t(pid)};
}

std::optional<SourceClaim> SourceClaim::Claim(const std::string& folder, const RegistryEntry& entry,
                                              int linkDelayMs) {
  const std::string finalPath = folder + "/" + EntryFileName(entry.name);
  const std::string temporary = TemporaryPath(folder);
  UniqueFd fd(open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) return std::nullopt;
  const std::string text = EncodeEntry(entry);
  // The lock and the full text come before link, so the final name never shows a partial or
  // unlocked entry. The lock follows the inode, which both names share, so unlinking the temporary
  // one leaves it in place.
  bool written = flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
                 write(fd.Get(), text.data(), text.size()) == ssize_t(text.size());
  if (written && linkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(linkDelayMs));
  bool linked = false;
  // Two tries at most: if the name exists, the first clears a stale entry and the second links. A
  // live owner keeps its lock, so the second try meets EEXIST again and the claim fails.
  for (int attempt = 0; written && attempt < 2 && !linked; ++attempt) {
    if (link(temporary.c_str(), finalPath.c_str()) == 0) {
      linked = true;
    } else if (errno == EEXIST && attempt == 0) {
      RemoveIfStale(finalPath);
    } else {
      break;
    }
  }
  unlink(temporary.c_str());
  if (!linked) return std::nullopt;
  return SourceClaim(finalPath, std::move(fd));
}

SourceClaim::~SourceClaim() {
  // Unlink while still holding the lock, so nobody sees the entry unlocked.
  if (mLock.Valid()) unlink(mPath.c_str());
}

std::optional<RegistryEntry> LookupSource(const std::string& folder, std::string_view fullName) {
  std::optional<RegistryEntry> entry = ReadEntry(folder + "/" + EntryFileName(fullName), true);
  // Two names can share a hash, so the stored name decides.
  if (!entry || entry->name != fullName) return std::nullopt;
  return entry;
}

std::vector<std::string> ListSources(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* item = readdir(dir)) {
    std::string_view file = item->d_name;
    if (file.size() != 16 + kEntrySuffix.size() || file.substr(16) != kEntrySuffix) continue;
    std::string path = folder + "/" + std::string(file);
    std::optional<RegistryEntry> entry = ReadEntry(path, true);
    // An entry stored under a file name other than its own hash is left out, since LookupSource
    // could not find it.
    if (entry && EntryFileName(entry->name) == file) names.push_back(std::move(entry->name));
  }
  closedir(dir);
  return names;
}

}  // namespace osmivane::ndi_standin
