#pragma once
// A finder of the stand-in runtime: watches the registry folder (inotify) and
// rescans at least every 200 ms to notice owners that died. Used by one
// caller thread at a time, as the table's contract says; no lock needed.

#include <memory>
#include <string>
#include <vector>

#include "platform/ndi/standin_socket.h"
#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi_standin {

class Finder {
 public:
  static std::unique_ptr<Finder> Create();

  // Waits up to the timeout; true when the set of sources changed since the last call.
  bool WaitForSources(uint32_t timeoutMs);
  // The sources as last seen; valid until the next call on this finder.
  const NdiSourceDescriptor* CurrentSources(uint32_t* count);

 private:
  Finder() = default;
  std::vector<std::string> Scan() const;  // sorted, fake names included
  void WaitForEvents(Clock::time_point deadline) const;

  std::string mFolder;
  UniqueFd mWatch;
  bool mScanned = false;
  std::vector<std::string> mSeen;
  bool mFakeNull = false;
  std::vector<std::string> mReported;  // backs the descriptors
  std::vector<NdiSourceDescriptor> mDescriptors;
};

}  // namespace osmivane::ndi_standin
