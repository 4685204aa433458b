#pragma once
// NdiSender: publishes the track's audio on the network as an NDI source
// under a feed name. Each plug-in object owns one.
//
// Threads:
// - UI thread: Start and Stop (the transport control; Stop also from the
//   plug-in's destructor), SetRate and SetLatency before every Start, and the
//   editor's reads.
// - Audio thread: the send tap (Tap) writes the track into the sender's ring.
// - Worker (Run): creates the NDI source, paces the ring with SendClock every
//   2 ms and hands each 10 ms block to the runtime.
// The mutex guards the feed name, the settings generation, the error and the
// network name and nothing else; the worker copies what it needs under it
// and never holds it across a runtime call. Rate and latency are single
// atomic values the worker reads on every pass. Status, receivers, dropouts,
// the numbered flag, the reset request and running are atomics. Dropouts has
// two writers, the worker (every pass) and the editor's reset; the reset flag
// makes the worker clear the clock's own count, so the editor's zero is not
// overwritten by the old count. Stop joins the worker before it returns; the
// runtime lease and the NDI instance are released on the worker itself.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/send_tap.h"
#include "platform/ndi/ndi_runtime_api.h"
#include "platform/thread/worker_thread.h"
#include "transport/srt/send_clock.h"

namespace osmivane::ndi {

enum NdiSenderStatus : int32_t {
  kNdiSendIdle = 0,         // stopped
  kNdiSendStarting = 1,     // the worker runs; no source yet
  kNdiSendSending = 2,      // the NDI source exists
  kNdiSendUnavailable = 3,  // the runtime is unusable; Error() says why
  kNdiSendRetrying = 4,     // no source under any of the nine names; a new round 2 s later
};

inline constexpr const char* kNdiSourceNotCreated = "The NDI source could not be created. Trying again.";
// The system refused the worker a thread; the next start tries again.
inline constexpr const char* kNdiSenderThreadNotStarted = "The NDI sender could not start its thread. Trying again.";

// The clock's sink: sends each block as one planar-float NDI audio frame, in
// place from the clock's buffer. Without an instance the block is dropped
// (the clock still drains the ring while no source exists).
struct NdiSendTarget final : srt::SendBlockSink {
  NdiSendTarget(NdiSendInstance* instance, double rate, const NdiApi& api)
      : instance(instance), rate(rate), api(api) {}
  void SendBlock(const float* data, int stride, int channels, int frames) override;

  NdiSendInstance* instance;
  double rate;
  const NdiApi& api;
};

class NdiSender {
 public:
  static constexpr int kNameTries = 9;  // the name, then "name 2" to "name 9"
  static constexpr double kRetrySeconds = 2.0;
  static constexpr double kReceiverPollSeconds = 0.25;

  NdiSender() = default;
  // Stops and joins the worker.
  ~NdiSender();
  NdiSender(const NdiSender&) = delete;
  NdiSender& operator=(const NdiSender&) = delete;

  // UI thread. Stores the name (a new one raises the settings generation, and
  // a running worker remakes its source on its next pass); starts the worker
  // when it is not running. The first call makes the ring (allocates 8 MiB).
  void Start(const std::string& feedName);
  // UI thread. Joins the worker; the ring survives for the next start.
  void Stop();
  bool IsRunning() const { return mThread.Running(); }

  // UI thread, before Start: the host's sample rate and the latency target
  // in seconds ("NDI buffer" / 1000).
  void SetRate(double rate) { mRate.store(rate); }
  void SetLatency(double seconds) { mLatency.store(seconds); }

  SendTap& Tap() { return mTap; }
  const SendTap& Tap() const { return mTap; }

  // Copies under the mutex (the editor's feed-name and status bindings).
  std::string FeedName() const;
  std::string Error() const;
  std::string SourceName() const;

  NdiSenderStatus Status() const { return static_cast<NdiSenderStatus>(mStatus.load()); }
  int32_t Receivers() const { return mReceivers.load(); }
  int32_t Dropouts() const { return mDropouts.load(); }
  // The source exists only under a numbered form of the feed name.
  bool NameNumbered() const { return mNameNumbered.load(); }
  // Editor: the count restarts from 0 and counts on.
  void ResetDropouts() {
    mDropouts.store(0);
    mResetDropouts.store(true);
  }

  // Tests set status, counts and texts through it, without a thread or a
  // socket; nothing else uses it.
  friend struct TestSeam;

 private:
  void Run();
  void RunWithRuntime(const NdiApi& api);
  void IdleUntilStopped();
  void SetError(std::string text);
  void SetNetworkName(std::string name);
  // Tries the feed name and its numbered forms; the instance or null.
  NdiSendInstance* CreateSource(const NdiApi& api, const std::string& feedName, bool& numbered);

  // The tap comes first: the audio thread reaches the sender through it.
  SendTap mTap;
  std::atomic<double> mRate{48000.0};
  std::atomic<double> mLatency{0.04};
  WorkerThread mThread;
  std::atomic<int32_t> mStatus{kNdiSendIdle};
  std::atomic<int32_t> mReceivers{0};
  std::atomic<int32_t> mDropouts{0};
  std::atomic<bool> mResetDropouts{false};
  std::atomic<bool> mNameNumbered{false};
  mutable std::mutex mMutex;
  std::string mFeedName;
  uint64_t mSettingsGeneration = 0;
  std::string mError;
  std::string mNetworkName;
};

}  // namespace osmivane::ndi
