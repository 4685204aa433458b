/*
 * Finds the folder in two stages: LocalAppDataFolder gathers the raw values from the process and
 * the user's account, and LocalAppDataFolderFor turns those two strings into a path by rule alone,
 * so it can be called with made-up values.
 */
#include "platform/appdata/local_app_data.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quorvellan::platform {
namespace {

bool IsAbsolute(const char* text) { return text != nullptr && text[0] == '/'; }

// The password database's home of this user, for a process started without HOME.
std::optional<std::string> HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it names no size, and 16384 bytes are used then. The entry's strings lie
  // in this buffer, so the home is copied out before returning.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> LocalAppDataFolderFor(const char* xdgDataHome, const char* home) {
  if (IsAbsolute(xdgDataHome)) return std::filesystem::path(xdgDataHome);
  if (IsAbsolute(home)) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> LocalAppDataFolder() {
  const char* home = std::getenv("HOME");
  std::optional<std::string> fromDatabase;
  // An empty HOME counts as set: the database is not asked, and the absolute check then rejects
  // it.
  if (home == nullptr) {
    fromDatabase = HomeFromPasswordDatabase();
    if (fromDatabase) home = fromDatabase->c_str();
  }
  return LocalAppDataFolderFor(std::getenv("XDG_DATA_HOME"), home);
}

}  // namespace quorvellan::platform
