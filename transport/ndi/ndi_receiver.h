#pragma once
// NdiReceiver: receives the audio of one NDI source, chosen by name, and
// writes it, converted to the host's rate with the playout's drift trim, into
// the plug-in's receive AudioRing. Its worker makes the runtime's receiver,
// captures with a 50 ms timeout and works out a status that tells a missing,
// connecting, connected, receiving and lost source apart.
//
// Threads:
// - UI thread (the transport control, the plug-in's destructor): Start, Stop.
// - The worker (one per Start): the ring's only writer while it runs (the
//   transport control stops it before the SRT receiver starts); reads the
//   PlayoutState's hostRate, resetCount and trim.
// - Audio thread: reads the stream generation and source channels it
//   publishes in ReceiveSource.
// - Editor: reads Status, SourceRate, SourceChannels (atomics) and Error
//   (a copy under the mutex).
// The mutex guards the source name, its generation and the error text; the
// worker compares the generation on every pass, so a new name reaches it
// without a restart.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "engine/receive_source.h"
#include "platform/ndi/ndi_runtime_api.h"
#include "platform/thread/worker_thread.h"

namespace osmivane::ndi {

enum NdiReceiverStatus : int32_t {
  kNdiRecvIdle = 0,           // stopped
  kNdiRecvStarting = 1,       // started, nothing evaluated yet
  kNdiRecvUnavailable = 2,    // the NDI runtime is unusable; Error() says why
  kNdiRecvRetrying = 3,       // the runtime refused the receiver; a new try 2 s later
  kNdiRecvSourceMissing = 4,  // no audio for 0.5 s and the settled finder does not list the source
  kNdiRecvConnecting = 5,     // no audio yet from this source, no connection
  kNdiRecvConnected = 6,      // no audio yet from this source, connected
  kNdiRecvReceiving = 7,      // audio captured less than 0.5 s ago
  kNdiRecvFeedLost = 8,       // audio came before, none for 0.5 s
};

inline constexpr const char* kNdiRecvCreateFailedText = "An NDI receiver could not be made. Trying again.";
// The system refused the worker a thread; the next start tries again.
inline constexpr const char* kNdiReceiverThreadNotStarted = "The NDI receiver could not start its thread. Trying again.";
// Beside "Connecting", for a source on the network that keeps failing.
inline constexpr const char* kNdiRecvNoAnswerText = "It does not answer properly; trying again.";

// Audio the receiver plays: 32-bit planar float with data, at a rate of
// 8000..384000 Hz (the rate comes from the network and sizes the resampler's
// filter), whose channel stride holds the samples it claims. Anything else is
// given back unplayed and counts neither as audio nor for the status.
bool IsPlayableNdiAudio(const NdiAudioFrameV3& frame);

class NdiReceiver {
 public:
  // ring, playout and source belong to the plug-in and outlive the receiver.
  NdiReceiver(AudioRing* ring, const PlayoutState* playout, ReceiveSource* source);
  // Stops and joins the worker.
  ~NdiReceiver();
  NdiReceiver(const NdiReceiver&) = delete;
  NdiReceiver& operator=(const NdiReceiver&) = delete;

  // UI thread. Stores the name (a change raises the settings generation) and
  // starts the worker when it is not running. Never blocks on the network.
  void Start(const std::string& sourceName);
  // UI thread. Joins the worker, zeroes the source format, status idle.
  void Stop();
  bool Running() const { return mThread.Running(); }

  NdiReceiverStatus Status() const { return static_cast<NdiReceiverStatus>(mStatus.load()); }
  // Sample rate and channel count (as sent, not clamped) of the last played
  // audio; 0 = none.
  int32_t SourceRate() const { return mSourceRate.load(); }
  int32_t SourceChannels() const { return mSource->ndiSourceChannels.load(); }
  int32_t StreamGeneration() const { return mSource->ndiStreamGeneration.load(); }
  // Copy of the reason shown with an error status.
  std::string Error() const;

  // Tests set status, counts and texts through it, without a thread or a
  // socket; nothing else uses it.
  friend struct TestSeam;

 private:
  class Worker;
  void Run();
  void SetError(std::string text);
  // Worker: the settings generation and, when it moved, the new name.
  uint64_t TakeSettings(uint64_t last, std::string& name) const;
  void SetStatus(NdiReceiverStatus status) { mStatus.store(status); }

  AudioRing* const mRing;
  const PlayoutState* const mPlayout;
  ReceiveSource* const mSource;  // stream generation and source channels
  WorkerThread mThread;
  std::atomic<int32_t> mStatus{kNdiRecvIdle};
  std::atomic<int32_t> mSourceRate{0};
  mutable std::mutex mMutex;
  std::string mSourceName;
  uint64_t mSettingsGeneration = 0;
  std::string mError;
};

}  // namespace osmivane::ndi
