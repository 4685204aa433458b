#pragma once
// Discovery for the stand-in runtime: a folder on this computer in which every
// published source is one file, named by a hash of its full name and holding
// {full name, port, pid}. The owner keeps the file locked (flock) for the
// source's life, so an unlocked entry is stale: its process died.
//
// Claiming is atomic across processes and within one: the entry is written
// to a locked temporary file and link()ed to its final name, which fails when
// the name exists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ndi/standin_socket.h"

namespace osmivane::ndi_standin {

struct RegistryEntry {
  std::string name;  // full source name
  uint16_t port = 0;
  int32_t pid = 0;
};

struct RegistryFolderCheck {
  std::optional<std::string> folder;  // none when it cannot be trusted
  std::string problem;                // then which check it failed, naming it
};

// The registry folder: OSMIVANE_NDI_REGISTRY (absolute), else
// $XDG_RUNTIME_DIR/osmivane-ndi, else /tmp/osmivane-ndi-<uid>. Created 0700;
// refused when it is relative, not a folder, a symbolic link, not owned by
// this user or writable by every user.
RegistryFolderCheck CheckRegistryFolder();
std::optional<std::string> RegistryFolder();

// "<machine label> (<name>)"; the label is OSMIVANE_NDI_MACHINE, else the host name.
std::string FullSourceName(std::string_view name);

// The entry's file name for a full name.
std::string EntryFileName(std::string_view fullName);

// Entry file contents.
std::string EncodeEntry(const RegistryEntry& entry);
std::optional<RegistryEntry> ParseEntry(std::string_view text);

// One published name, held until destroyed.
class SourceClaim {
 public:
  // Nothing when the name is already taken (a stale entry is removed and the
  // claim tried once more).
  static std::optional<SourceClaim> Claim(const std::string& folder, const RegistryEntry& entry, int linkDelayMs);
  SourceClaim(SourceClaim&&) = default;
  SourceClaim& operator=(SourceClaim&&) = default;
  ~SourceClaim();

 private:
  SourceClaim(std::string path, UniqueFd lock) : mPath(std::move(path)), mLock(std::move(lock)) {}
  std::string mPath;
  UniqueFd mLock;
};

// The live entry of a full name.
std::optional<RegistryEntry> LookupSource(const std::string& folder, std::string_view fullName);
// The full names of every live entry, in directory order.
std::vector<std::string> ListSources(const std::string& folder);

}  // namespace osmivane::ndi_standin
