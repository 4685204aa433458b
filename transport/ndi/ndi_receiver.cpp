#include "transport/ndi/ndi_receiver.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "transport/ndi/ndi_finder.h"
#include "transport/ndi/ndi_runtime.h"
#include "transport/srt/resample/adaptive_resampler.h"
#include "transport/srt/track_description.h"

namespace osmivane::ndi {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPause = std::chrono::milliseconds(50);
constexpr uint32_t kCaptureTimeoutMs = 50;
constexpr double kFreshAudioSeconds = 0.5;
constexpr double kConnectionPollSeconds = 0.25;
constexpr double kRetrySeconds = 2.0;
constexpr const char* kReceiverName = "Osmivane";

}  // namespace

// Guards the cast and the reads in Play: each channel's stride must hold all its samples (480
// samples need at least 1920 bytes), and the data must be aligned for float.
bool IsPlayableNdiAudio(const NdiAudioFrameV3& frame) {
  return frame.fourcc == kNdiFourccFltp && frame.data != nullptr && frame.samples > 0 && frame.channels > 0 &&
         srt::AdaptiveResampler::IsPlayableSourceRate(frame.sampleRate) &&
         frame.channelStrideBytes / 4 >= frame.samples &&
         reinterpret_cast<uintptr_t>(frame.data) % alignof(float) == 0;
}

// One run of the worker: the runtime's receiver for the chosen name and what
// the status is worked out from. Lives on the worker's thread only.
class NdiReceiver::Worker {
 public:
  Worker(NdiReceiver& owner, const NdiApi& api, const NdiRuntimeLease& lease)
      : mOwner(owner), mApi(api), mLease(lease), mResampler(std::make_unique<srt::AdaptiveResampler>()) {}
  ~Worker() { DestroyInstance(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Pass() {
    FollowSettings();
    if (mInstance == nullptr) {
      // A failed attempt sets a later retry time; until then passes only sleep, so the thread
      // neither spins nor stops noticing a new name.
      if (Now() >= mRetryTime) TryCreate();
      if (mInstance == nullptr) {
        std::this_thread::sleep_for(kPause);
        return;
      }
    }
    Capture();
    UpdateStatus();
  }

 private:
  double Now() const { return std::chrono::duration<double>(Clock::now() - mStart).count(); }

  void DestroyInstance() {
    if (mInstance != nullptr) mApi.recv_destroy(mInstance);
    mInstance = nullptr;
  }

  // A new name (and the first pass) drops the source and starts afresh.
  void FollowSettings() {
    const uint64_t generation = mOwner.TakeSettings(mLastGeneration.value_or(~uint64_t{0}), mName);
    if (mLastGeneration == generation) return;
    DestroyInstance();
    mLastGeneration = generation;
    mResampler->Unconfigure();
    mConnected = false;
    mOwner.mSourceRate.store(0);
    mOwner.mSource->ndiSourceChannels.store(0);
    mOwner.mSource->ndiStreamGeneration.fetch_add(1);
    mLastAudio = -1;
    mRetryTime = 0;
    mUnplayableRate = 0;
    mConnectingSince = -1;
    Say("");
  }

  void TryCreate() {
    const NdiRecvSettingsV3 settings{{mName.c_str(), nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly,
                                     false, kReceiverName};
    // A runtime whose re-initialise failed is not called: the same retry.
    mInstance = mLease.Ready() ? mApi.recv_create_v3(&settings) : nullptr;
    if (mInstance != nullptr) {
      Say("");
      return;
    }
    Say(kNdiRecvCreateFailedText);
    mOwner.SetStatus(kNdiRecvRetrying);
    mRetryTime = Now() + kRetrySeconds;
  }

  void Capture() {
    NdiAudioFrameV3 frame{48000, 2, 0, kNdiTimecodeSynthesize, kNdiFourccFltp, nullptr, 0, nullptr, 0};
    const int32_t type = mApi.recv_capture_v3(mInstance, nullptr, &frame, nullptr, kCaptureTimeoutMs);
    if (type == kNdiFrameError) {
      std::this_thread::sleep_for(kPause);
      return;
    }
    if (type != kNdiFrameAudio) return;  // the capture itself waited
    if (IsPlayableNdiAudio(frame)) {
      Play(frame);
    } else {
      NoteUnplayableRate(frame);
    }
    mApi.recv_free_audio_v3(mInstance, &frame);
  }

  // Planar float at a rate no resampler here converts: remembered, so that
  // the user is told so instead of waiting for sound that never comes.
  void NoteUnplayableRate(const NdiAudioFrameV3& frame) {
    if (frame.fourcc == kNdiFourccFltp && frame.sampleRate > 0 &&
        !srt::AdaptiveResampler::IsPlayableSourceRate(frame.sampleRate)) {
      mUnplayableRate = frame.sampleRate;
    }
  }

  // The error text, stored only when it changes.
  void Say(const std::string& text) {
    if (text == mSaid) return;
    mSaid = text;
    mOwner.SetError(text);
  }

  // What the receive line says beside a status that has no text of its own:
  // audio at a rate that cannot be played (connected), or a source that the
  // finder lists but that has not kept a connection for the retry period
  // (the runtime keeps calling it, less and less often).
  std::string Reason(NdiReceiverStatus status, double now) {
    if (status != kNdiRecvConnecting) mConnectingSince = -1;
    if (status == kNdiRecvConnected && mUnplayableRate != 0) {
      const std::string rate =
          mUnplayableRate < 1000 ? std::to_string(mUnplayableRate) + " Hz" : srt::RateText(mUnplayableRate);
      return "Audio at " + rate + " cannot be played.";
    }
    if (status != kNdiRecvConnecting || !NdiFinder::Instance().Contains(mName)) {
      mConnectingSince = -1;
      return "";
    }
    if (mConnectingSince < 0) mConnectingSince = now;
    return now - mConnectingSince >= kRetrySeconds ? kNdiRecvNoAnswerText : "";
  }

  void Play(const NdiAudioFrameV3& frame) {
    mUnplayableRate = 0;
    mResampler->Feed(reinterpret_cast<const float*>(frame.data), static_cast<size_t>(frame.channelStrideBytes / 4),
                     frame.samples, frame.sampleRate, frame.channels, *mOwner.mPlayout, *mOwner.mRing);
    mOwner.mSourceRate.store(frame.sampleRate);
    mOwner.mSource->ndiSourceChannels.store(frame.channels);
    mLastAudio = Now();
  }

  void UpdateStatus() {
    const double now = Now();
    if (mLastAudio >= 0 && now - mLastAudio < kFreshAudioSeconds) {
      mConnectingSince = -1;
      Say("");
      mOwner.SetStatus(kNdiRecvReceiving);
      return;
    }
    if (now >= mNextPoll) {
      mConnected = mApi.recv_get_no_connections(mInstance) > 0;
      mNextPoll = now + kConnectionPollSeconds;
    }
    const NdiFinder& finder = NdiFinder::Instance();
    NdiReceiverStatus status = kNdiRecvConnecting;
    if (finder.IsSettled() && !finder.Contains(mName)) status = kNdiRecvSourceMissing;
    else if (mLastAudio >= 0) status = kNdiRecvFeedLost;
    else if (mConnected) status = kNdiRecvConnected;
    Say(Reason(status, now));
    mOwner.SetStatus(status);
  }

  NdiReceiver& mOwner;
  const NdiApi& mApi;
  const NdiRuntimeLease& mLease;
  const Clock::time_point mStart = Clock::now();
  std::unique_ptr<srt::AdaptiveResampler> mResampler;
  NdiRecvInstance* mInstance = nullptr;
  std::string mName;
  std::optional<uint64_t> mLastGeneration;
  double mLastAudio = -1;
  double mRetryTime = 0;
  double mNextPoll = 0;
  bool mConnected = false;
  int32_t mUnplayableRate = 0;  // the unplayable rate last met, 0 once audio played
  double mConnectingSince = -1;  // connecting to a listed source since, -1 when not
  std::string mSaid;             // the error text last stored
};

// The worker uses the three pointers without a null check, so their targets must stay valid until
// Stop has joined it.
NdiReceiver::NdiReceiver(AudioRing* ring, const PlayoutState* playout, ReceiveSource* source)
    : mRing(ring), mPlayout(playout), mSource(source) {}

NdiReceiver::~NdiReceiver() { Stop(); }

void NdiReceiver::Start(const std::string& sourceName) {
  {
    std::lock_guard lock(mMutex);
    if (sourceName != mSourceName) {
      mSourceName = sourceName;
      mSettingsGeneration += 1;
    }
  }
  if (mThread.Running()) return;
  SetStatus(kNdiRecvStarting);
  if (!mThread.Start([this] { Run(); })) {
    SetError(kNdiReceiverThreadNotStarted);
    SetStatus(kNdiRecvRetrying);
  }
}

void NdiReceiver::Stop() {
  if (!mThread.Running()) return;
  mThread.Stop();
  mSourceRate.store(0);
  mSource->ndiSourceChannels.store(0);
  SetStatus(kNdiRecvIdle);
}

std::string NdiReceiver::Error() const {
  std::lock_guard lock(mMutex);
  return mError;
}

void NdiReceiver::SetError(std::string text) {
  std::lock_guard lock(mMutex);
  mError = std::move(text);
}

uint64_t NdiReceiver::TakeSettings(uint64_t last, std::string& name) const {
  std::lock_guard lock(mMutex);
  // The name is copied only when the generation differs, so ordinary passes copy no string.
  if (mSettingsGeneration != last) name = mSourceName;
  return mSettingsGeneration;
}

void NdiReceiver::Run() {
  const NdiRuntime& runtime = NdiRuntime::Instance();
  if (runtime.api == nullptr) {
    SetError(runtime.error);
    SetStatus(kNdiRecvUnavailable);
    while (mThread.Running()) std::this_thread::sleep_for(kPause);
    return;
  }
  // Released in reverse order: the receiver instance, the finder, the runtime.
  NdiRuntimeLease runtimeLease;
  NdiFinderLease finderLease;
  Worker worker(*this, *runtime.api, runtimeLease);
  while (mThread.Running()) worker.Pass();
}

}  // namespace osmivane::ndi
