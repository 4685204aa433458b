#pragma once
// iplug::ReaperHost: REAPER's host extension, when the host context offers it.
// It hands out REAPER's published API functions by name and the objects the
// plug-in sits in (its track, take, project). Plug-in code reaches REAPER only
// through this wrapper and never sees the VST3 ABI.
//
// Made on the host's main thread at initialize; afterwards it is only read, so
// any thread may call it.

#include <cstdint>
#include <memory>

#include "platform/iplug/host_context.h"

namespace iplug {

class ReaperHost {
 public:
  // What getReaperParent is asked for.
  enum Parent : uint32_t { kParentTrack = 1, kParentTake = 2, kParentProject = 3 };

  // The host's REAPER interface, or none when the host does not offer one.
  static std::unique_ptr<ReaperHost> FromContext(const HostContext& context);

  ~ReaperHost();
  ReaperHost(const ReaperHost&) = delete;
  ReaperHost& operator=(const ReaperHost&) = delete;

  // A REAPER API function by its published name; null when the host lacks it.
  void* GetReaperApi(const char* functionName) const;
  // The track (1), take (2) or project (3) the plug-in sits in; null for none.
  void* GetReaperParent(uint32_t which) const;

 private:
  explicit ReaperHost(void* interface) : mInterface(interface) {}
  void* mInterface;  // one reference, released by the destructor
};

}  // namespace iplug
