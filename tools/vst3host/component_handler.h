#pragma once
// ComponentHandler: the host's IComponentHandler. The plug-in reports its own
// parameter edits (begin, perform, end) and restart requests here. Performed
// values are passed on to the audio processor in the next block, as a DAW
// passes controller edits to the processor.
//
// Threads: the plug-in calls in on its UI thread (or any other); the audio
// thread takes the pending values with TryTake, which never waits for the
// lock: when the lock is busy the values go with a later block.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst3abi/com.h"

namespace osmivane::host {

class ComponentHandler {
 public:
  struct Edit {
    v3_param_id id;
    double normalized;
  };

  // Hands a line on each call to `print` when it is given.
  explicit ComponentHandler(std::function<void(const std::string&)> print = {}) : mPrint(std::move(print)) {}

  void* Interface() { return mFace.Pointer(); }
  v3_result Query(const v3_tuid iid, void** out);
  uint32_t AddRef() { return 1; }
  uint32_t Release() { return 1; }

  // Audio thread: moves the pending edits into `out` (cleared first) unless
  // the lock is busy.
  void TryTake(std::vector<Edit>& out);

  uint64_t Performed() const { return mPerformed.load(); }
  uint64_t Restarts() const { return mRestarts.load(); }

 private:
  v3_result Begin(v3_param_id id);
  v3_result Perform(v3_param_id id, double value);
  v3_result End(v3_param_id id);
  v3_result Restart(int32_t flags);

  using FaceT = vst3abi::Face<v3_component_handler_cpp, ComponentHandler>;
  static const v3_component_handler_cpp kTable;
  FaceT mFace{&kTable, this};

  std::function<void(const std::string&)> mPrint;
  std::mutex mMutex;
  std::vector<Edit> mPending;
  std::atomic<uint64_t> mPerformed{0};
  std::atomic<uint64_t> mRestarts{0};
};

}  // namespace osmivane::host
