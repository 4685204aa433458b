#pragma once
// SrtSender: sends the track's audio to one SRT peer as an MPEG transport
// stream (AAC in ADTS, or SMPTE 302M), calling a receiver or listening for
// one. Each plug-in object owns one.
//
// Threads:
// - UI thread: Start and Stop (the transport control; Stop also from the
//   plug-in's destructor), SetRate and SetLatency before every Start, and the
//   editor's reads (Status, Peer, Error, Dropouts, ResetDropouts).
// - Audio thread: the send tap (Tap) writes the track into the sender's ring.
// - Worker (Run): wakes every 2 ms, watches the settings generation, the
//   host's rate and the tap's channel count, connects, lets a SendClock pull
//   10 ms blocks from the ring and sends them resampled, encoded and muxed.
//   Every socket is non-blocking, so one pass never waits on the network; the
//   one call that can block, a name lookup, is followed by a clock reset so
//   the time it took does not stay in the ring as latency.
// - libsrt's threads: AcceptSrtCaller on the worker's ListenGate.
// The mutex guards the settings, their generation, the error and the peer
// text and nothing else; the worker copies what it needs under it and never
// holds it across a libsrt call. Rate, latency, status, dropouts, the reset
// request and running are atomics (single values the worker reads once per
// pass; no ordering between them is needed). Dropouts has two writers, the
// worker (every pass) and the editor's reset; the reset flag makes the worker
// clear the clock's own count, so the editor's zero is not overwritten by the
// old count. Stop joins the worker before it returns; the sockets are closed
// on the worker itself.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "engine/send_tap.h"
#include "platform/thread/worker_thread.h"
#include "transport/srt/peer_address.h"
#include "transport/srt/send_clock.h"
#include "transport/srt/srt_send_stream.h"
#include "transport/srt/srt_settings.h"

namespace osmivane::srt {

enum SrtSenderStatus : int32_t {
  kSrtSendIdle = 0,       // stopped or never started
  kSrtSendNeedsHost = 1,  // caller mode without a host
  kSrtSendCalling = 2,    // calling the receiver
  kSrtSendWaiting = 3,    // listening, nobody connected
  kSrtSendSending = 4,    // connected; the stream flows
  kSrtSendRetrying = 5,   // an attempt failed; the next follows after 2 s
  kSrtSendFailed = 6,     // the settings or the platform make sending impossible
};

inline constexpr const char* kSrtBadPassphraseText = "The passphrase must be 10 to 79 characters long.";
inline constexpr const char* kSrtBadPortText = "The port must be 1 to 65535.";
// The system refused the worker a thread; the next start tries again.
inline constexpr const char* kSrtSenderThreadNotStarted = "The SRT sender could not start its thread.";

// The clock's sink: each block goes through the stream onto the data socket,
// or is dropped while nobody is connected (the clock still drains the ring).
struct SrtSendTarget final : SendBlockSink {
  SrtSendTarget(const bool& connected, SrtSendStream& stream, const SRTSOCKET& socket)
      : connected(connected), stream(stream), socket(socket) {}
  void SendBlock(const float* data, int stride, int channels, int frames) override;

  const bool& connected;
  SrtSendStream& stream;
  const SRTSOCKET& socket;
};

class SrtSender {
 public:
  static constexpr double kRetrySeconds = 2.0;
  // A pass longer than this blocked (a name lookup): the clock starts afresh.
  static constexpr double kBlockedPassSeconds = 0.02;

  // How a caller finds its receiver's address: ResolvePeerAddress, or a
  // stand-in of the same shape in tests.
  using PeerResolver = bool (*)(const std::string& host, int port, PeerAddress& out, bool& lookedUp);

  // `providerName` is the stream's provider in its service description (the
  // plug-in's maker); fixed for the sender's life.
  explicit SrtSender(std::string providerName = {}, PeerResolver resolve = ResolvePeerAddress)
      : mProviderName(std::move(providerName)), mResolve(resolve) {}
  // Stops and joins the worker.
  ~SrtSender();
  SrtSender(const SrtSender&) = delete;
  SrtSender& operator=(const SrtSender&) = delete;

  // UI thread. Stores the settings (a change other than the name raises the
  // settings generation, and a running worker reconnects on its next pass);
  // starts the worker when it is not running. The first call makes the ring
  // (allocates 8 MiB).
  void Start(const SrtSettings& settings);
  // UI thread. Joins the worker; the ring survives for the next start.
  void Stop();
  bool IsRunning() const { return mThread.Running(); }

  // UI thread, before Start: the host's sample rate and the send buffer in
  // seconds ("SRT buffer" / 1000).
  void SetRate(double rate) { mRate.store(rate); }
  void SetLatency(double seconds) { mLatency.store(seconds); }

  SendTap& Tap() { return mTap; }
  const SendTap& Tap() const { return mTap; }

  // Copies under the mutex (the editor's status line).
  std::string Peer() const;
  std::string Error() const;
  SrtSettings Settings() const;

  SrtSenderStatus Status() const { return static_cast<SrtSenderStatus>(mStatus.load()); }
  int32_t Dropouts() const { return mDropouts.load(); }
  // Editor: the count restarts from 0 and counts on.
  void ResetDropouts() {
    mDropouts.store(0);
    mResetDropouts.store(true);
  }

  // Tests set status, counts and texts through it, without a thread or a
  // socket; nothing else uses it.
  friend struct TestSeam;

 private:
  class Worker;
  friend class Worker;

  void Run();
  void SetError(std::string text);
  void SetPeer(std::string text);

  // The tap comes first: the audio thread reaches the sender through it.
  SendTap mTap;
  const std::string mProviderName;
  const PeerResolver mResolve;
  std::atomic<double> mRate{48000.0};
  std::atomic<double> mLatency{0.04};
  WorkerThread mThread;
  std::atomic<int32_t> mStatus{kSrtSendIdle};
  std::atomic<int32_t> mDropouts{0};
  std::atomic<bool> mResetDropouts{false};
  mutable std::mutex mMutex;
  SrtSettings mSettings;
  uint64_t mSettingsGeneration = 0;
  std::string mError;
  std::string mPeer;
};

}  // namespace osmivane::srt
