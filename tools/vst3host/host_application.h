#pragma once
// HostApplication: the host context handed to the plug-in's initialize (and
// to factory 3). It is IHostApplication ("osmivane-host"; createInstance
// makes messages and attribute lists), and answers queries for
// Linux::IRunLoop with the host's run loop and, when a ReaperStandIn is given,
// for IReaperHostApplication.
//
// Owned by the host and alive until the module is unloaded; the plug-in's
// references do not free it. Queries may come from any thread; the record of
// asked interfaces is under a mutex.

#include <mutex>
#include <string>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class RunLoop;
class ReaperStandIn;

class HostApplication {
 public:
  HostApplication(RunLoop* runLoop, ReaperStandIn* reaper) : mRunLoop(runLoop), mReaper(reaper) {}

  v3_funknown** Interface() { return reinterpret_cast<v3_funknown**>(mFace.Pointer()); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  // The interfaces the plug-in asked the context for, by name ("IRunLoop",
  // "IReaperHostApplication", or the id in hex), in order.
  std::vector<std::string> Asked() const;

 private:
  v3_result CreateInstance(const v3_tuid cid, const v3_tuid iid, void** out);

  using FaceT = vst3abi::Face<v3_host_application_cpp, HostApplication>;
  static const v3_host_application_cpp kTable;
  FaceT mFace{&kTable, this};

  RunLoop* mRunLoop;
  ReaperStandIn* mReaper;
  mutable std::mutex mMutex;
  std::vector<std::string> mAsked;
};

// A readable name of the interface ids the host knows, else 32 hex digits.
std::string InterfaceName(const v3_tuid iid);

}  // namespace osmivane::host
