#include "transport/srt/srt_sender.h"

#include <netinet/in.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "transport/srt/listen_gate.h"
#include "transport/srt/pacing_timer.h"
#include "transport/srt/peer_address.h"
#include "transport/srt/srt_call_failure.h"
#include "transport/srt/srt_message_sink.h"
#include "transport/srt/srt_startup_guard.h"

namespace osmivane::srt {
namespace {

constexpr int32_t kSenderKeyLength = 16;  // AES-128
// srt_accept's address buffer: a sockaddr_storage. libsrt 1.5.1 drops the
// caller it dequeued when the length is not set.
constexpr int kAcceptAddressLength = 128;
static_assert(sizeof(sockaddr_storage) == kAcceptAddressLength);

// How a receiver that called in is checked for reading: the first look comes
// this long past the connection's latency, the second this long after it.
constexpr double kReadSettleSeconds = 1.0;
constexpr double kReadWatchSeconds = 2.0;
// Fewer packets than this sent between the looks prove nothing either way.
constexpr int64_t kReadMinPackets = 8;

// A socket that is still connecting is not gone, so WatchCall leaves a pending call alone.
bool Gone(SRT_SOCKSTATUS state) {
  return state == SRTS_BROKEN || state == SRTS_CLOSED || state == SRTS_NONEXIST;
}

// Resetting the handle makes a second close do nothing and lets the next step open a new socket.
void CloseSocket(SRTSOCKET& socket) {
  if (socket == SRT_INVALID_SOCK) return;
  srt_close(socket);
  socket = SRT_INVALID_SOCK;
}

// Passphrase lengths libsrt takes: 0 (no encryption) or 10..79.
bool PassphraseLengthOk(size_t length) { return length == 0 || (length >= 10 && length <= 79); }

// AAC keeps 44100 and 48000 Hz; a host at 96000 Hz is resampled to 48000, and PCM goes out at
// 48000 whatever the host runs at.
int OutputRate(bool pcm, int rate) {
  if (pcm) return 48000;
  return rate == 44100 || rate == 48000 ? rate : 48000;
}

std::string HostPort(const SrtSettings& s) { return s.host + ":" + std::to_string(s.port); }

std::string LastLibraryError() { return srt_getlasterror_str(); }

}  // namespace

void SrtSendTarget::SendBlock(const float* data, int stride, int channels, int frames) {
  if (!connected) return;  // nobody to send to: the block is dropped on time
  SrtMessageSink sink(socket);
  stream.WriteBlock(data, static_cast<size_t>(stride), frames, sink);
}

// The worker's connection state and its pass, on the worker thread only.
class SrtSender::Worker {
 public:
  // Dereferences the tap's ring, so the tap must be enabled before the worker is made; Start does
  // this before it creates the thread. Taking rate and channels here keeps the first pass from
  // resetting the clock again unless they have changed since.
  explicit Worker(SrtSender& sender)
      : mSender(sender), mRing(*sender.mTap.Ring()) {
    mLastRate = sender.mRate.load();
    mLastChannels = sender.mTap.Channels();
    mClock.Reset(mRing, mLastRate, mLastChannels, sender.mLatency.load());
  }
  ~Worker() {
    CloseConnection();
    CloseSocket(mListenSocket);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // One pass at the worker's own time (seconds since it was made).
  void Pass();

 private:
  double Now() const { return MonotonicSeconds() - mStart; }
  void TakeSettings();
  void FollowRateAndChannels();
  void Configure();
  // True when the step looked a name up (which may have blocked).
  bool CallerStep(double now);
  void StartCall(double now, bool& blocked);
  void WatchCall(double now);
  void ListenerStep(double now);
  void StartListening(double now);
  void Accept(double now);
  bool NotReading(double now);
  void CloseConnection();
  void FailAndRetry(std::string text, double now);
  void SetStatus(SrtSenderStatus s) { mSender.mStatus.store(s); }
  int32_t ClockDropouts() const { return mCarriedDropouts + mClock.Dropouts(); }

  SrtSender& mSender;
  AudioRing& mRing;
  const double mStart = MonotonicSeconds();
  SendClock mClock;
  SrtSendStream mStream;
  SrtSettings mSettings;
  bool mReady = false;
  bool mConfigured = false;
  bool mConnected = false;
  SRTSOCKET mListenSocket = SRT_INVALID_SOCK;
  SRTSOCKET mDataSocket = SRT_INVALID_SOCK;
  ListenGate mGate;
  // The one check of a receiver that called in (NotReading): which look is
  // next, when, and the first look's flow window and packets sent.
  enum class ReadCheck { kDone, kFirstLook, kSecondLook } mReadCheck = ReadCheck::kDone;
  double mReadLookAt = 0.0;
  int mReadWindow = 0;
  int64_t mReadSent = 0;
  double mRetryTime = 0.0;
  bool mHaveGeneration = false;
  uint64_t mLastGeneration = 0;
  double mLastRate = 48000.0;
  int mLastChannels = 2;
  // Dropouts counted before a clock reset that followed a blocked pass.
  int32_t mCarriedDropouts = 0;
};

// The order matters: settings and rate changes clear mConfigured, so Configure closes the old
// connection before a step or the clock can use it with an outdated format.
void SrtSender::Worker::Pass() {
  const double now = Now();
  TakeSettings();
  FollowRateAndChannels();
  const double latency = mSender.mLatency.load();
  if (latency != mClock.Latency()) mClock.SetLatency(mRing, latency);
  // The exchange takes each request once. Both parts of the total are cleared, or the carried part
  // would bring the old count back.
  if (mSender.mResetDropouts.exchange(false)) {
    mClock.ResetDropouts();
    mCarriedDropouts = 0;
  }
  if (!mConfigured) Configure();
  bool blocked = false;
  if (mReady) {
    if (mSettings.mode == kSrtCaller) {
      blocked = CallerStep(now);
    } else {
      ListenerStep(now);
    }
  }
  // Both conditions are needed: a lookup that took 0.3 s resets the clock, while one answered
  // within 0.02 s goes on to a normal tick.
  if (blocked && Now() - now > kBlockedPassSeconds) {
    // The lookup's time would otherwise stay in the ring as extra latency:
    // the clock pulls at most half a second on its next tick.
    mCarriedDropouts += mClock.Dropouts();
    mClock.Reset(mRing, mLastRate, mLastChannels, mClock.Latency());
  } else {
    // The clock ticks without a connection too, even when the settings were refused. The target
    // then drops the blocks before they reach the stream, which may not be configured.
    SrtSendTarget target(mConnected, mStream, mDataSocket);
    mClock.Tick(mRing, target, now);
  }
  mSender.mDropouts.store(ClockDropouts());
}

void SrtSender::Worker::TakeSettings() {
  std::lock_guard lock(mSender.mMutex);
  // The flag covers a new worker's first pass, when the generation can still be 0 and equal to
  // mLastGeneration. A change of name alone does not raise the generation, so a running worker
  // keeps the old name until another setting changes.
  if (mHaveGeneration && mSender.mSettingsGeneration == mLastGeneration) return;
  mSettings = mSender.mSettings;
  mLastGeneration = mSender.mSettingsGeneration;
  mHaveGeneration = true;
  mConfigured = false;
}

// The stream's format depends on both values, so a change of either one ends the connection
// through Configure and restarts the dropout count.
void SrtSender::Worker::FollowRateAndChannels() {
  const double rate = mSender.mRate.load();
  const int channels = mSender.mTap.Channels();
  if (rate == mLastRate && channels == mLastChannels) return;
  mLastRate = rate;
  mLastChannels = channels;
  mClock.Reset(mRing, rate, channels, mSender.mLatency.load());
  mCarriedDropouts = 0;
  mConfigured = false;
}

void SrtSender::Worker::Configure() {
  // Set before the checks, so a refusal stands until the settings, rate or channels change instead
  // of being repeated on every pass.
  mConfigured = true;
  CloseConnection();
  CloseSocket(mListenSocket);
  // Zero lets the first attempt follow in this same pass, without waiting out an earlier failure's
  // delay.
  mRetryTime = 0.0;
  mReady = false;
  if (mSettings.mode == kSrtCaller && mSettings.host.empty()) {
    mSender.SetError({});
    SetStatus(kSrtSendNeedsHost);
    return;
  }
  if (!PassphraseLengthOk(mSettings.passphrase.size())) {
    mSender.SetError(kSrtBadPassphraseText);
    SetStatus(kSrtSendFailed);
    return;
  }
  if (mSettings.port < 1 || mSettings.port > 65535) {
    mSender.SetError(kSrtBadPortText);
    SetStatus(kSrtSendFailed);
    return;
  }
  const int rate = static_cast<int>(std::lround(mLastRate));
  SrtStreamFormat format;
  format.pcm = mSettings.codec == kSrtPcm;
  format.channels = mLastChannels;
  format.outputRate = OutputRate(format.pcm, rate);
  format.kbps = mSettings.kbps;
  format.serviceName = mSettings.name;
  format.providerName = mSender.mProviderName;
  std::string reason;
  if (!mStream.Configure(format, rate, reason)) {
    mSender.SetError(reason);
    SetStatus(kSrtSendFailed);
    return;
  }
  mStream.Begin();
  mReady = true;
  mGate.requiredStreamId = mSettings.streamId;  // no listening socket exists now
  mSender.SetError({});
  SetStatus(mSettings.mode == kSrtListener ? kSrtSendWaiting : kSrtSendCalling);
}

// A call that starts is watched in the same pass. One that fails at once leaves no socket, so the
// watch is skipped until the retry time.
bool SrtSender::Worker::CallerStep(double now) {
  bool blocked = false;
  if (mDataSocket == SRT_INVALID_SOCK && now >= mRetryTime) StartCall(now, blocked);
  if (mDataSocket != SRT_INVALID_SOCK) WatchCall(now);
  return blocked;
}

void SrtSender::Worker::StartCall(double now, bool& blocked) {
  PeerAddress peer;
  if (!mSender.mResolve(mSettings.host, mSettings.port, peer, blocked)) {
    FailAndRetry("Cannot find " + mSettings.host + ".", now);
    return;
  }
  // The socket is the worker's from here on, so a failed attempt's socket is
  // closed by FailAndRetry.
  mDataSocket = srt_create_socket();
  // The options must be set before connecting, and the chain stops at the first failure. Success
  // means only that the call is under way; WatchCall learns the outcome.
  const bool ok = mDataSocket != SRT_INVALID_SOCK &&
                  ApplySrtSocketOptions(mDataSocket, mSettings, kSenderKeyLength) &&
                  srt_connect(mDataSocket, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) !=
                      SRT_ERROR;
  if (ok) {
    SetStatus(kSrtSendCalling);
    return;
  }
  // The library's error text is read while the argument is built, before FailAndRetry closes the
  // socket and could replace it.
  FailAndRetry("Could not call " + HostPort(mSettings) + " (" + LastLibraryError() + ").", now);
}

void SrtSender::Worker::WatchCall(double now) {
  const SRT_SOCKSTATUS state = srt_getsockstate(mDataSocket);
  // Checking mConnected makes this run once per connection; otherwise each pass would restart the
  // stream's tables and sample time.
  if (state == SRTS_CONNECTED && !mConnected) {
    mConnected = true;
    mStream.Begin();
    {
      // SetPeer and SetError lock this same mutex, which is not recursive, so the fields are
      // written directly.
      std::lock_guard lock(mSender.mMutex);
      mSender.mPeer = HostPort(mSettings);
      mSender.mError.clear();
    }
    SetStatus(kSrtSendSending);
  } else if (Gone(state)) {
    // The reject reason and mConnected are both read before FailAndRetry closes the socket and
    // clears the flag.
    const int reason = srt_getrejectreason(mDataSocket);
    FailAndRetry(SrtCallFailureText(SrtSide::kSender, mSettings.host, mSettings.port, mConnected, reason), now);
  }
}

void SrtSender::Worker::ListenerStep(double now) {
  if (mListenSocket == SRT_INVALID_SOCK && now >= mRetryTime) StartListening(now);
  if (mListenSocket != SRT_INVALID_SOCK && mDataSocket == SRT_INVALID_SOCK) Accept(now);
  if (mDataSocket != SRT_INVALID_SOCK && (Gone(srt_getsockstate(mDataSocket)) || NotReading(now))) {
    CloseConnection();
    SetStatus(kSrtSendWaiting);
  }
}

void SrtSender::Worker::StartListening(double now) {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<uint16_t>(mSettings.port));
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Held by the worker at once, so a failed attempt's socket is closed.
  mListenSocket = srt_create_socket();
  // The options and the accept hook must be in place before srt_listen, since callers can arrive
  // from then on.
  const bool ok = mListenSocket != SRT_INVALID_SOCK &&
                  ApplySrtSocketOptions(mListenSocket, mSettings, kSenderKeyLength) &&
                  srt_listen_callback(mListenSocket, AcceptSrtCaller, &mGate) == 0 &&
                  srt_bind(mListenSocket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != SRT_ERROR &&
                  srt_listen(mListenSocket, 1) != SRT_ERROR;
  if (ok) {
    mSender.SetError({});
    SetStatus(kSrtSendWaiting);
    return;
  }
  FailAndRetry("Cannot listen on port " + std::to_string(mSettings.port) + " (" + LastLibraryError() + ").", now);
}

void SrtSender::Worker::Accept(double now) {
  sockaddr_storage peer{};
  int length = kAcceptAddressLength;
  const SRTSOCKET socket = srt_accept(mListenSocket, reinterpret_cast<sockaddr*>(&peer), &length);
  if (socket == SRT_INVALID_SOCK) return;  // non-blocking: nobody waiting
  mDataSocket = socket;
  mConnected = true;
  mGate.busy.store(true);
  int latencyMs = 0;
  int size = sizeof latencyMs;
  if (srt_getsockflag(socket, SRTO_PEERLATENCY, &latencyMs, &size) != 0) latencyMs = mSettings.latency;
  mReadCheck = ReadCheck::kFirstLook;
  mReadLookAt = now + std::max(latencyMs, 0) / 1000.0 + kReadSettleSeconds;
  mStream.Begin();
  mSender.SetPeer(FormatPeerAddress(reinterpret_cast<const sockaddr*>(&peer)));
  SetStatus(kSrtSendSending);
}

// libsrt acknowledges what arrives whether the program behind the peer reads
// it or not, so a caller that never reads would hold the listener (one
// receiver at a time) for as long as it likes. What gives it away is the
// flow window its acknowledgements report, the room left in its receive
// buffer: a reader's settles once its latency's worth is buffered, a
// non-reader's shrinks by every packet sent. Looked at twice, once the
// latency has filled, and 2 s later: a window that shrank by more than half
// of what was sent in between, or that is closed, is a receiver that does not
// read, and it is let go so the next caller can be served. Once per
// connection: a receiver that passed is never checked again.
bool SrtSender::Worker::NotReading(double now) {
  if (mReadCheck == ReadCheck::kDone || now < mReadLookAt) return false;
  SRT_TRACEBSTATS stats{};
  if (srt_bstats(mDataSocket, &stats, 0) != 0) return false;
  if (mReadCheck == ReadCheck::kFirstLook) {
    mReadWindow = stats.pktFlowWindow;
    mReadSent = stats.pktSentUniqueTotal;
    mReadLookAt = now + kReadWatchSeconds;
    mReadCheck = ReadCheck::kSecondLook;
    return false;
  }
  mReadCheck = ReadCheck::kDone;
  const int64_t sent = stats.pktSentUniqueTotal - mReadSent;
  const int64_t unread = static_cast<int64_t>(mReadWindow) - stats.pktFlowWindow;
  return stats.pktFlowWindow <= 1 || (sent >= kReadMinPackets && 2 * unread > sent);
}

void SrtSender::Worker::CloseConnection() {
  CloseSocket(mDataSocket);
  mReadCheck = ReadCheck::kDone;
  mConnected = false;
  mGate.busy.store(false);
  mSender.SetPeer({});
}

void SrtSender::Worker::FailAndRetry(std::string text, double now) {
  CloseConnection();
  CloseSocket(mListenSocket);
  mSender.SetError(std::move(text));
  SetStatus(kSrtSendRetrying);
  // Counted from the start of the pass: if a lookup begins at 10.0 s and fails at 10.5 s, the next
  // attempt comes at 12.0 s.
  mRetryTime = now + kRetrySeconds;
}

SrtSender::~SrtSender() { Stop(); }

void SrtSender::Start(const SrtSettings& settings) {
  {
    std::lock_guard lock(mMutex);
    if (!settings.EqualsIgnoringName(mSettings)) mSettingsGeneration += 1;
    mSettings = settings;
  }
  if (mThread.Running()) return;
  mStatus.store(settings.mode == kSrtListener ? kSrtSendWaiting : kSrtSendCalling);
  mTap.Enable();
  if (!mThread.Start([this] { Run(); })) {
    mTap.Disable();
    SetError(kSrtSenderThreadNotStarted);
    mStatus.store(kSrtSendRetrying);
  }
}

void SrtSender::Stop() {
  if (!mThread.Running()) return;
  mTap.Disable();
  mThread.Stop();
  SetPeer({});
  mStatus.store(kSrtSendIdle);
}

std::string SrtSender::Peer() const {
  std::lock_guard lock(mMutex);
  return mPeer;
}

std::string SrtSender::Error() const {
  std::lock_guard lock(mMutex);
  return mError;
}

SrtSettings SrtSender::Settings() const {
  std::lock_guard lock(mMutex);
  return mSettings;
}

void SrtSender::SetError(std::string text) {
  std::lock_guard lock(mMutex);
  mError = std::move(text);
}

void SrtSender::SetPeer(std::string text) {
  std::lock_guard lock(mMutex);
  mPeer = std::move(text);
}

void SrtSender::Run() {
  pthread_setname_np(pthread_self(), "srt sender");  // for profilers and the benchmark
  RaiseThreadPriority();
  const SrtStartupGuard library;  // outlives the worker, which closes the sockets
  PacingTimer timer;
  Worker worker(*this);
  while (mThread.Running()) {
    worker.Pass();
    timer.Wait();
  }
}

}  // namespace osmivane::srt
