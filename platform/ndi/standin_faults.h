#pragma once
// Fault switches of the stand-in runtime, so that every status and error text
// of the NDI transports can be reached in tests.
//
// Form: comma-separated switches, each "name" or "name=value":
//   no-table            the entry point returns no table
//   unsupported-cpu     is_supported_CPU is false
//   init-fail           every initialize fails
//   reinit-fail         initialize fails after the first call
//   find-create-fail, send-create-fail, recv-create-fail
//   create-delay=MS     every create waits first
//   capture-error       recv_capture_v3 returns the error type
//   connect-delay=MS    a receiver waits before each connect
//   link-delay=MS       a publisher waits between writing and linking its entry
//   no-handshake        senders accept connections but never answer the hello
//   fake-source=NAME    the finder also lists NAME (repeatable: duplicates)
//   fake-null           the finder also lists a descriptor with a null name
//   drop-every=N        senders drop every Nth frame
//   jitter=MS           receivers hold each frame up to MS before queuing it
//
// Threads: Set replaces the whole set under a mutex; readers take a copy.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane::ndi_standin {

struct FaultSet {
  bool noTable = false;
  bool unsupportedCpu = false;
  bool initFail = false;
  bool reinitFail = false;
  bool findCreateFail = false;
  bool sendCreateFail = false;
  bool recvCreateFail = false;
  int createDelayMs = 0;
  bool captureError = false;
  int connectDelayMs = 0;
  int linkDelayMs = 0;
  bool noHandshake = false;
  std::vector<std::string> fakeSources;
  bool fakeNull = false;
  int dropEvery = 0;
  int jitterMs = 0;
};

// Unknown switches and bad numbers are ignored.
FaultSet ParseFaults(std::string_view text);

class Faults {
 public:
  static Faults& Instance();
  void Set(std::string_view text);
  FaultSet Get() const;
  // The one switch read on every frame sent, without copying the set.
  int DropEvery() const;

 private:
  mutable std::mutex mMutex;
  FaultSet mSet;
};

}  // namespace osmivane::ndi_standin
