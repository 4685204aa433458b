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

  std::string folder_;
  UniqueFd watch_;
  bool scanned_ = false;
  std::vector<std::string> seen_;
  bool fakeNull_ = false;
  std::vector<std::string> reported_;  // backs the descriptors
  std::vector<NdiSourceDescriptor> descriptors_;
};

}  // namespace osmivane::ndi_standin
