#pragma once
// The process-wide list of NDI sources this computer can see.
//
// Threads: leases are made and released on any thread (the user-interface
// thread, receiver threads). Mutex A (control) orders lease changes with the
// start and join of the worker; the worker never takes it, so a lease made
// while the last one joins simply waits for the old worker to end. Mutex B
// (published) guards only the names and the settled flag: the worker builds
// and sorts a new list without a lock and swaps it in, so readers never wait
// for a network wait. The worker's running flag (WorkerThread) is set and
// cleared under mutex A and read by the worker without it.

#include <mutex>
#include <string>
#include <vector>

#include "platform/thread/worker_thread.h"

namespace osmivane::ndi {

class NdiFinder {
 public:
  // The process's finder, made on first use and never destroyed.
  static NdiFinder& Instance();

  // Copy of the sorted names (ascending by bytes, duplicates kept). Takes mutex B.
  std::vector<std::string> Sources() const;
  // True when a name equal byte for byte is listed. Takes mutex B.
  bool Contains(const std::string& name) const;
  // True once the finder has looked for 2.5 s, or when it cannot look at all. Takes mutex B.
  bool IsSettled() const;

 private:
  friend class NdiFinderLease;
  NdiFinder() = default;

  void AddUser();
  void RemoveUser();
  void Run();
  void Publish(std::vector<std::string> names, bool settled);
  void IdleUntilStopped();

  // Control state, mutex A.
  std::mutex mControlMutex;
  int32_t mUsers = 0;
  WorkerThread mThread;

  // Published state, mutex B.
  mutable std::mutex mPublishedMutex;
  std::vector<std::string> mNames;
  bool mSettled = false;
};

// One user of the finder; the worker runs while at least one lease lives and
// the last one released joins it.
class NdiFinderLease {
 public:
  NdiFinderLease();
  ~NdiFinderLease();
  NdiFinderLease(const NdiFinderLease&) = delete;
  NdiFinderLease& operator=(const NdiFinderLease&) = delete;
};

}  // namespace osmivane::ndi
