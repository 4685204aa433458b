#include "transport/srt/srt_receiver.h"

#include <netinet/in.h>
#include <pthread.h>
#include <srt/srt.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "transport/srt/listen_gate.h"
#include "transport/srt/pacing_timer.h"
#include "transport/srt/receive_stream.h"
#include "transport/srt/srt_call_failure.h"
#include "transport/srt/srt_host_lookup.h"
#include "transport/srt/srt_startup_guard.h"
#include "transport/srt/track_description.h"
#include "transport/srt/ts/ts_constants.h"
#include "transport/srt/ts/ts_demuxer.h"

namespace osmivane::srt {
namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(2);
constexpr double kRetrySeconds = 4.0;
constexpr double kBitrateSeconds = 2.0;
constexpr double kListSeconds = 0.2;
constexpr double kAudioHoldSeconds = 0.5;
// A sender that called in must deliver playable audio within this long past
// the connection's latency, or it is let go so that it cannot hold the
// listener (which takes one sender at a time) with keepalives alone.
constexpr double kFirstSoundSeconds = 3.0;
constexpr size_t kMessageSize = 1500;
// A pass reads at most this many messages (far above any stream's 2 ms), so
// that a receiver that cannot keep up still publishes its state and notices
// Stop instead of draining for ever.
constexpr int kMaxMessagesPerPass = 256;
// libsrt 1.5.1 needs the full length of the address buffer handed to
// srt_accept, or it dequeues the caller and fails.
constexpr int kAcceptAddressLength = 128;

// libsrt takes passphrases of 10 to 79 characters, and an empty one means no encryption. 9 or 80
// characters fail here, before a socket is made.
bool PassphraseLengthOk(const std::string& p) { return p.empty() || (p.size() >= 10 && p.size() < 80); }

// SRTS_NONEXIST counts as gone because libsrt may already have removed a socket that broke.
bool IsGone(SRT_SOCKSTATUS state) {
  return state == SRTS_BROKEN || state == SRTS_CLOSED || state == SRTS_NONEXIST;
}

// Closes a socket made for an attempt unless it was handed on.
class SocketHolder {
 public:
  SocketHolder() : mSocket(srt_create_socket()) {}
  ~SocketHolder() {
    if (mSocket != SRT_INVALID_SOCK) srt_close(mSocket);
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;
  SRTSOCKET Get() const { return mSocket; }
  bool Valid() const { return mSocket != SRT_INVALID_SOCK; }
  // Leaves SRT_INVALID_SOCK behind, so the destructor closes nothing and the caller owns the
  // socket.
  SRTSOCKET Release() { return std::exchange(mSocket, SRT_INVALID_SOCK); }

 private:
  SRTSOCKET mSocket;
};

}  // namespace

// The worker's state for one run, on the worker's stack.
class SrtReceiver::Worker {
 public:
  explicit Worker(SrtReceiver& r)
      : mR(r), mStream(*r.mRing, *r.mPlayout), mStart(std::chrono::steady_clock::now()) {
    // Set before the first pass, so that FollowTrackChoice sees no change unless the choice moves
    // after this.
    mChosen = r.mChosenTrack.load();
    mDemuxer.ChooseTrack(mChosen);
  }

  // The listener's callback holds a pointer to mGate, so the listener has to be closed before the
  // members are destroyed.
  ~Worker() {
    CloseConnection();
    CloseListener();
  }

  // The connection steps come before ConnectedStep: when one finds the socket gone it clears
  // mConnected, and nothing is read from a closed socket in the same pass.
  void Pass() {
    mNow = Seconds();
    if (mR.TakeSettings(mLastGeneration, mFirstPass, mSettings)) ApplySettings();
    FollowTrackChoice();
    if (mConfigured && mSettings.mode == kSrtCaller) CallerStep();
    if (mConfigured && mSettings.mode == kSrtListener) ListenerStep();
    if (mConnected && mData != SRT_INVALID_SOCK) ConnectedStep();
  }

 private:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  }

  // Changed settings start from nothing, whatever the difference. Refused ones leave mConfigured
  // false, so passes open no socket until the next generation arrives. A retry time of 0 lets good
  // ones make their first attempt in this same pass.
  void ApplySettings() {
    CloseConnection();
    CloseListener();
    mLookup.Abandon();
    ResetReceiveState();
    RaiseStreamGeneration();
    mRetryTime = 0;
    mConfigured = false;
    if (mSettings.mode == kSrtCaller && mSettings.host.empty()) {
      mR.SetError("");
      mR.SetStatus(kSrtRecvNeedsHost);
    } else if (!PassphraseLengthOk(mSettings.passphrase)) {
      mR.SetError(kSrtPassphraseLengthText);
      mR.SetStatus(kSrtRecvFailed);
    } else if (mSettings.port < 1 || mSettings.port > 65535) {
      mR.SetError(kSrtPortRangeText);
      mR.SetStatus(kSrtRecvFailed);
    } else {
      mConfigured = true;
      // The accept callback reads the gate on a libsrt thread, and this field is written without a
      // lock.
      mGate.requiredStreamId = mSettings.streamId;  // no listening socket exists now
      mR.SetError("");
      mR.SetStatus(mSettings.mode == kSrtListener ? kSrtRecvWaiting : kSrtRecvCalling);
    }
  }

  // The connection, the demuxer's state and the bitrates survive a change of track; only the
  // decoding side starts again. With mLastAudio at -1 the status cannot be receiving until the new
  // track gives audio.
  void FollowTrackChoice() {
    const int wanted = mR.mChosenTrack.load();
    if (wanted == mChosen) return;
    mChosen = wanted;
    mDemuxer.ChooseTrack(wanted);
    mStream.Reset();
    mLastAudio = -1;
    mR.mSourceRate.store(0);
    RaiseStreamGeneration();
  }

  void CallerStep() {
    if (mData == SRT_INVALID_SOCK) {
      if (mNow >= mRetryTime) Call();
      return;
    }
    const SRT_SOCKSTATUS state = srt_getsockstate(mData);
    // Runs once per connection: mConnected keeps later passes from resetting the demuxer and the
    // stream again.
    if (state == SRTS_CONNECTED && !mConnected) {
      mConnected = true;
      ResetReceiveState();
      mR.SetPeer(mSettings.host + ":" + std::to_string(mSettings.port));
      mR.SetError("");
      mR.SetStatus(kSrtRecvConnected);
    } else if (IsGone(state)) {
      // Read before FailAndRetry closes the socket. mConnected is likewise used before it is
      // cleared, and tells a lost sender from an unanswered call.
      const int reason = srt_getrejectreason(mData);
      FailAndRetry(SrtCallFailureText(SrtSide::kReceiver, mSettings.host, mSettings.port, mConnected, reason));
    }
  }

  // One step of calling: the lookup goes on in the background over as many
  // passes as it takes; then one socket is made and the call placed.
  void Call() {
    // Begin finds a numeric address at once, so the second Poll lets the call go out in this pass.
    // A name stays pending, and later passes come back here without starting another lookup.
    if (mLookup.Poll() == SrtHostLookup::State::kIdle) mLookup.Begin(mSettings.host, mSettings.port);
    const SrtHostLookup::State found = mLookup.Poll();
    if (found == SrtHostLookup::State::kPending) return;
    if (found == SrtHostLookup::State::kFailed) {
      FailAndRetry("Cannot find " + mSettings.host);
      return;
    }
    SocketHolder socket;
    const bool ok = socket.Valid() && ApplySrtSocketOptions(socket.Get(), mSettings, 0) &&
                    srt_connect(socket.Get(), mLookup.Address(), static_cast<int>(mLookup.AddressLength())) !=
                        SRT_ERROR;
    // Back to kIdle, so that the next attempt resolves the host anew.
    mLookup.Abandon();
    if (!ok) {
      FailAndRetry("Could not call " + mSettings.host + ":" + std::to_string(mSettings.port));
      return;
    }
    mData = socket.Release();
    mR.SetStatus(kSrtRecvCalling);
  }

  void ListenerStep() {
    if (mListener == SRT_INVALID_SOCK) {
      if (mNow >= mRetryTime) Listen();
      return;
    }
    if (mData == SRT_INVALID_SOCK) {
      Accept();
      return;
    }
    if (IsGone(srt_getsockstate(mData)) || SilentTooLong()) {
      CloseConnection();
      ResetReceiveState();
      mR.SetStatus(kSrtRecvSenderLost);
    }
  }

  // True once a sender that called in has gone its grace without a single
  // decoded unit of the chosen track. Checked only until its first sound: a
  // sender that played once is not dropped for a pause.
  bool SilentTooLong() {
    if (mFirstSoundDeadline < 0) return false;
    if (mLastAudio >= 0) {
      mFirstSoundDeadline = -1;
      return false;
    }
    return mNow >= mFirstSoundDeadline;
  }

  void Listen() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(mSettings.port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    SocketHolder socket;
    // The first failure ends the chain, and the holder then closes the socket. Options and accept
    // callback are in place before srt_listen lets callers in, so no caller gets past the gate.
    const bool ok = socket.Valid() && ApplySrtSocketOptions(socket.Get(), mSettings, 0) &&
                    srt_listen_callback(socket.Get(), AcceptSrtCaller, &mGate) == 0 &&
                    srt_bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                        SRT_ERROR &&
                    srt_listen(socket.Get(), 1) != SRT_ERROR;
    if (!ok) {
      FailAndRetry("Cannot listen on port " + std::to_string(mSettings.port));
      return;
    }
    mListener = socket.Release();
    mR.SetError("");
    mR.SetStatus(kSrtRecvWaiting);
  }

  void Accept() {
    sockaddr_storage peer{};
    int length = kAcceptAddressLength;
    static_assert(sizeof peer >= kAcceptAddressLength);
    const SRTSOCKET s = srt_accept(mListener, reinterpret_cast<sockaddr*>(&peer), &length);
    if (s == SRT_INVALID_SOCK) return;
    mData = s;
    mConnected = true;
    mGate.busy.store(true);
    ResetReceiveState();
    int latencyMs = 0;
    int size = sizeof latencyMs;
    if (srt_getsockflag(s, SRTO_RCVLATENCY, &latencyMs, &size) != 0) latencyMs = mSettings.latency;
    mFirstSoundDeadline = mNow + std::max(latencyMs, 0) / 1000.0 + kFirstSoundSeconds;
    mR.SetPeer(FormatPeerAddress(reinterpret_cast<const sockaddr*>(&peer)));
    mR.SetStatus(kSrtRecvConnected);
  }

  void ConnectedStep() {
    ReadMessages();
    if (mStream.TakeHasAudio()) {
      mLastAudio = mNow;
      mR.mSourceRate.store(mStream.Rate());
    }
    if (mNow >= mNextBitrate) MeasureBitrates();
    if (mNow >= mNextLossCount) CountLosses();
    const auto& tracks = mDemuxer.Tracks();
    const bool chosenExists = mChosen >= 1 && mChosen <= static_cast<int>(tracks.size());
    if (mNow >= mNextList) Publish(chosenExists);
    // A sender that delivers in bursts leaves gaps longer than the hold
    // while the playout still plays what it sent: that is still receiving,
    // never "no sound yet" over sound.
    const bool heard = mLastAudio >= 0 && (mNow - mLastAudio < kAudioHoldSeconds || mR.mPlayout->receiving.load());
    SrtReceiverStatus status = heard ? kSrtRecvReceiving : kSrtRecvConnected;
    if (chosenExists && !tracks[mChosen - 1].Playable()) {
      status = kSrtRecvUnsupportedCodec;
    } else if (!tracks.empty() && !chosenExists) {
      status = kSrtRecvTrackMissing;
    } else if (!mStream.DecoderError().empty()) {
      status = kSrtRecvFailed;
    }
    mR.SetStatus(status);
  }

  // Every message libsrt holds, up to the pass's bound; each whole 188-byte
  // slice that starts with the sync byte is a packet (packets never span
  // messages).
  void ReadMessages() {
    for (int m = 0; m < kMaxMessagesPerPass; ++m) {
      const int n = srt_recvmsg(mData, reinterpret_cast<char*>(mMessage.data()), static_cast<int>(mMessage.size()));
      // Nothing waiting and a broken connection both end the loop; the next pass learns of the
      // break from the socket's state.
      if (n <= 0) return;
      // A remainder shorter than a packet is ignored: 1400 bytes give 7 packets (1316 bytes) and
      // 84 unused.
      for (size_t at = 0; at + kTsPacketSize <= static_cast<size_t>(n); at += kTsPacketSize) {
        if (mMessage[at] == 0x47) mDemuxer.ParsePacket(mMessage.data() + at, mStream);
      }
    }
  }

  void MeasureBitrates() {
    for (const TsTrack& t : mDemuxer.Tracks()) {
      const auto last = mBytesAt.find(t.pid);
      // A track's first measurement only records its byte count. One that has gained nothing since
      // keeps its last figure instead of falling to 0.
      if (last != mBytesAt.end() && t.payloadBytes > last->second) {
        const double bytes = static_cast<double>(t.payloadBytes - last->second);
        // Rounds to a multiple of 8 kbit/s: 33000 bytes in 2 s are 132000 bit/s, 16.5 steps, which
        // lround takes up to 17, so 136.
        mKbps[t.pid] = static_cast<int>(std::lround(bytes * 8 * (1 / kBitrateSeconds) / 8000)) * 8;
      }
      mBytesAt[t.pid] = t.payloadBytes;
    }
    mNextBitrate = mNow + kBitrateSeconds;
  }

  int KbpsOf(uint16_t pid) const {
    const auto k = mKbps.find(pid);
    return k == mKbps.end() ? 0 : k->second;
  }

  void Publish(bool chosenExists) {
    mNextList = mNow + kListSeconds;
    const auto& tracks = mDemuxer.Tracks();
    std::vector<TrackListEntry> list;
    list.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
      list.push_back(MakeTrackListEntry(static_cast<int>(i) + 1, tracks[i], KbpsOf(tracks[i].pid)));
    }
    std::string format, codec;
    int channels = 0;
    if (chosenExists) {
      const TsTrack& t = tracks[mChosen - 1];
      channels = t.kind == kTrackPcm ? t.channels : std::min(t.channels, 2);
      format = DescribeTrack(t, KbpsOf(t.pid));
      codec = t.ShownCodec();
    }
    mR.mSource->srtTrackChannels.store(channels);
    mR.PublishTracks(std::move(format), std::move(codec), std::move(list), mStream.DecoderError());
  }

  // Also closes a listener, so the next attempt binds afresh. The delay counts from the start of
  // the pass: a failure in a pass begun at 10.0 s is retried from 14.0 s.
  void FailAndRetry(const std::string& text) {
    CloseConnection();
    CloseListener();
    mLookup.Abandon();
    ResetReceiveState();
    mR.SetError(text);
    mR.SetStatus(kSrtRecvRetrying);
    mRetryTime = mNow + kRetrySeconds;
  }

  // libsrt's counts of the connection's packets: found missing, and given
  // up as too late (the rest came back through retransmission). Added to the
  // counts of the connections before it.
  void CountLosses() {
    mNextLossCount = mNow + 1.0;
    SRT_TRACEBSTATS perf{};
    // The 0 leaves libsrt's counters running, so the totals cover the whole connection and are
    // assigned below, not added. On failure the last counts stand.
    if (srt_bstats(mData, &perf, 0) != 0) return;
    mLost = std::max<int64_t>(perf.pktRcvLossTotal, 0);
    mDropped = std::max<int64_t>(perf.pktRcvDropTotal, 0);
    mR.mPacketsLost.store(mLostBefore + mLost);
    mR.mPacketsDropped.store(mDroppedBefore + mDropped);
  }

  void CloseConnection() {
    if (mData != SRT_INVALID_SOCK && mConnected) CountLosses();
    mLostBefore += std::exchange(mLost, 0);
    mDroppedBefore += std::exchange(mDropped, 0);
    if (mData != SRT_INVALID_SOCK) srt_close(mData);
    mData = SRT_INVALID_SOCK;
    mConnected = false;
    mFirstSoundDeadline = -1;
    mGate.busy.store(false);
    mR.SetPeer("");
  }

  void CloseListener() {
    if (mListener != SRT_INVALID_SOCK) srt_close(mListener);
    mListener = SRT_INVALID_SOCK;
  }

  // Clears what belongs to one connection, both here and in the published state. The loss counts
  // stay, because they add up over the run.
  void ResetReceiveState() {
    mDemuxer.Reset();
    mStream.Reset();
    mLastAudio = -1;
    mBytesAt.clear();
    mKbps.clear();
    mR.mSourceRate.store(0);
    mR.mSource->srtTrackChannels.store(0);
    mR.ClearTracks();
  }

  void RaiseStreamGeneration() { mR.mSource->srtStreamGeneration.fetch_add(1); }

  SrtReceiver& mR;
  SrtSettings mSettings;
  uint64_t mLastGeneration = 0;
  bool mFirstPass = true;
  bool mConfigured = false;
  bool mConnected = false;
  SRTSOCKET mData = SRT_INVALID_SOCK;
  SRTSOCKET mListener = SRT_INVALID_SOCK;
  ListenGate mGate;
  SrtHostLookup mLookup;
  double mRetryTime = 0;
  int mChosen = 1;
  TsDemuxer mDemuxer;
  ReceiveStream mStream;
  double mLastAudio = -1;
  double mFirstSoundDeadline = -1;  // listener: when a silent sender is let go; -1 once it played
  // Payload bytes by PID at the last bitrate measurement.
  std::map<uint16_t, uint64_t> mBytesAt;
  std::map<uint16_t, int> mKbps;
  double mNextBitrate = 0;
  double mNextLossCount = 0;
  int64_t mLost = 0, mDropped = 0;              // the open connection's counts
  int64_t mLostBefore = 0, mDroppedBefore = 0;  // the closed ones' since Start
  double mNextList = 0;
  std::array<uint8_t, kMessageSize> mMessage{};
  std::chrono::steady_clock::time_point mStart;
  double mNow = 0;
};

// Keeps the pointers without owning them. The worker dereferences all three, so they must be set
// before Start and stay valid until Stop returns.
SrtReceiver::SrtReceiver(AudioRing* ring, PlayoutState* playout, ReceiveSource* source)
    : mRing(ring), mPlayout(playout), mSource(source) {}

SrtReceiver::~SrtReceiver() { Stop(); }

void SrtReceiver::Start(const SrtSettings& settings, int track) {
  mChosenTrack.store(track);
  {
    std::lock_guard lock(mMutex);
    if (!settings.EqualsIgnoringName(mSettings)) ++mSettingsGeneration;
    mSettings = settings;
  }
  if (mThread.Running()) return;
  SetStatus(settings.mode == kSrtListener ? kSrtRecvWaiting : kSrtRecvCalling);
  mPacketsLost.store(0);
  mPacketsDropped.store(0);
  if (!mThread.Start([this] { Run(); })) {
    SetError(kSrtReceiverThreadNotStarted);
    SetStatus(kSrtRecvFailed);
  }
}

void SrtReceiver::Stop() {
  if (!mThread.Running()) return;
  mThread.Stop();
  SetPeer("");
  ClearTracks();
  mSourceRate.store(0);
  SetStatus(kSrtRecvIdle);
}

void SrtReceiver::Run() {
  pthread_setname_np(pthread_self(), "srt receiver");  // for profilers and the tests
  RaiseThreadPriority();  // as the sender's: each pass drains what libsrt holds
  SrtStartupGuard guard;
  Worker worker(*this);
  auto due = std::chrono::steady_clock::now();
  while (mThread.Running()) {
    worker.Pass();
    due = std::max(due + kPassInterval, std::chrono::steady_clock::now());
    std::this_thread::sleep_until(due);
  }
}

// `first` hands the settings over even when the generation is still 0, the value a new worker
// starts with.
bool SrtReceiver::TakeSettings(uint64_t& last, bool& first, SrtSettings& out) const {
  std::lock_guard lock(mMutex);
  if (!first && last == mSettingsGeneration) return false;
  out = mSettings;
  last = mSettingsGeneration;
  first = false;
  return true;
}

void SrtReceiver::PublishTracks(std::string format, std::string codec, std::vector<TrackListEntry> tracks,
                                std::string error) {
  std::lock_guard lock(mMutex);
  mTrackFormat = std::move(format);
  mTrackCodec = std::move(codec);
  mTracks = std::move(tracks);
  mError = std::move(error);
}

// Leaves mError alone, so a text explaining a failure can outlast the track list.
void SrtReceiver::ClearTracks() {
  std::lock_guard lock(mMutex);
  mTrackFormat.clear();
  mTrackCodec.clear();
  mTracks.clear();
}

void SrtReceiver::SetPeer(std::string text) {
  std::lock_guard lock(mMutex);
  mPeer = std::move(text);
}

void SrtReceiver::SetError(std::string text) {
  std::lock_guard lock(mMutex);
  mError = std::move(text);
}

std::string SrtReceiver::Peer() const {
  std::lock_guard lock(mMutex);
  return mPeer;
}

std::string SrtReceiver::Error() const {
  std::lock_guard lock(mMutex);
  return mError;
}

std::string SrtReceiver::TrackFormat() const {
  std::lock_guard lock(mMutex);
  return mTrackFormat;
}

std::string SrtReceiver::TrackCodec() const {
  std::lock_guard lock(mMutex);
  return mTrackCodec;
}

std::vector<TrackListEntry> SrtReceiver::Tracks() const {
  std::lock_guard lock(mMutex);
  return mTracks;
}

}  // namespace osmivane::srt
