#pragma once
// SrtReceiver: receives an MPEG transport stream over SRT, calling host:port
// or listening on a port for one sender, and plays one of its audio tracks
// into the plug-in's receive AudioRing. Its worker validates the settings,
// connects and retries, reads the messages into a TsDemuxer that feeds a
// ReceiveStream, measures each track's bitrate and publishes a status, texts
// and the track list.
//
// Threads:
// - UI thread (the transport control, the plug-in's destructor): Start, Stop
//   and the editor's reads.
// - The worker (one per Start): the ring's only writer while it runs (the
//   transport control stops the NDI receiver before this one starts); reads
//   the PlayoutState's host rate, reset counter, trim and receiving flag,
//   and adds dropouts.
// - Audio thread: reads the stream generation and track channels it
//   publishes in ReceiveSource.
// - libsrt's threads run the listener's accept hook, which reads only the
//   worker's ListenGate.
// The mutex guards the settings with their generation, the error, peer,
// track format, track codec and track list; status, source rate, chosen
// track and the packet counts are atomics. The worker never blocks: sockets are non-blocking and
// names are looked up asynchronously, so Stop returns within one pass.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "engine/receive_source.h"
#include "platform/thread/worker_thread.h"
#include "transport/srt/srt_settings.h"
#include "transport/srt/ts/ts_track.h"

namespace osmivane::srt {

enum SrtReceiverStatus : int32_t {
  kSrtRecvIdle = 0,              // stopped
  kSrtRecvNeedsHost = 1,         // caller mode with an empty host; nothing is tried
  kSrtRecvFailed = 2,            // settings refused, or the stream cannot be decoded; Error() says why
  kSrtRecvRetrying = 3,          // an attempt failed or the called sender went away; again 4 s later
  kSrtRecvCalling = 4,           // caller: the call is under way
  kSrtRecvWaiting = 5,           // listener: listening, no sender
  kSrtRecvSenderLost = 6,        // listener: the sender's connection broke; listening goes on
  kSrtRecvConnected = 7,         // connected, no audio decoded in the last 0.5 s
  kSrtRecvReceiving = 8,         // connected, audio decoded less than 0.5 s ago
  kSrtRecvTrackMissing = 9,      // connected, no track with the chosen number
  kSrtRecvUnsupportedCodec = 10, // connected, the chosen track is neither AAC nor SMPTE 302M
};

inline constexpr const char* kSrtPassphraseLengthText = "The passphrase must be 10 to 79 characters long.";
inline constexpr const char* kSrtPortRangeText = "The port must be 1 to 65535.";
// The system refused the worker a thread; the next start tries again.
inline constexpr const char* kSrtReceiverThreadNotStarted = "The SRT receiver could not start its thread. Trying again.";

class SrtReceiver {
 public:
  // ring, playout and source belong to the plug-in and outlive the receiver.
  SrtReceiver(AudioRing* ring, PlayoutState* playout, ReceiveSource* source);
  // Stops and joins the worker.
  ~SrtReceiver();
  SrtReceiver(const SrtReceiver&) = delete;
  SrtReceiver& operator=(const SrtReceiver&) = delete;

  // UI thread. Stores the settings (a change other than the service name
  // raises the settings generation) and the track number (1-based), and
  // starts the worker when it is not running. Never blocks on the network.
  void Start(const SrtSettings& settings, int track);
  // UI thread. Joins the worker; clears the peer and the stream's texts.
  void Stop();
  bool Running() const { return mThread.Running(); }

  SrtReceiverStatus Status() const { return static_cast<SrtReceiverStatus>(mStatus.load()); }
  int32_t SourceRate() const { return mSourceRate.load(); }
  int32_t Channels() const { return mSource->srtTrackChannels.load(); }
  int32_t StreamGeneration() const { return mSource->srtStreamGeneration.load(); }
  int32_t ChosenTrack() const { return mChosenTrack.load(); }
  // Since the worker started, updated once a second: data packets found
  // missing, and those given up as too late to play. Missing minus given up
  // is what retransmission recovered.
  int64_t PacketsLost() const { return mPacketsLost.load(); }
  int64_t PacketsDropped() const { return mPacketsDropped.load(); }

  std::string Peer() const;
  std::string Error() const;
  std::string TrackFormat() const;
  std::string TrackCodec() const;
  std::vector<TrackListEntry> Tracks() const;

  // Tests set status, counts and texts through it, without a thread or a
  // socket; nothing else uses it.
  friend struct TestSeam;

 private:
  class Worker;
  void Run();
  void SetPeer(std::string text);
  void SetError(std::string text);
  // Worker: when the settings generation moved past `last`, copies the
  // settings into `out`, updates `last` and gives true.
  bool TakeSettings(uint64_t& last, bool& first, SrtSettings& out) const;
  void PublishTracks(std::string format, std::string codec, std::vector<TrackListEntry> tracks,
                     std::string error);
  void ClearTracks();
  void SetStatus(SrtReceiverStatus status) { mStatus.store(status); }

  AudioRing* const mRing;
  PlayoutState* const mPlayout;
  ReceiveSource* const mSource;  // stream generation and track channels
  WorkerThread mThread;
  std::atomic<int32_t> mStatus{kSrtRecvIdle};
  std::atomic<int32_t> mSourceRate{0};
  std::atomic<int32_t> mChosenTrack{1};
  std::atomic<int64_t> mPacketsLost{0};
  std::atomic<int64_t> mPacketsDropped{0};
  mutable std::mutex mMutex;
  SrtSettings mSettings;
  uint64_t mSettingsGeneration = 0;
  std::string mError;
  std::string mPeer;
  std::string mTrackFormat;
  std::string mTrackCodec;
  std::vector<TrackListEntry> mTracks;
};

}  // namespace osmivane::srt
