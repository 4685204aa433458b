/*
 * Sends the tap's audio as a named NDI source from one worker thread. Start stores the feed name
 * and launches the worker; a later name reaches it through the settings generation, without a
 * restart. Each pass of the worker loop makes or replaces the NDI instance when needed, applies
 * rate, channel and latency changes to the send clock, then ticks the clock with the ring and a
 * send target. Names and the error text are shared under the mutex, while status and counts are
 * atomics.
 */
#include "transport/ndi/ndi_sender.h"

#include <pthread.h>

#include <cmath>

#include "transport/ndi/ndi_runtime.h"
#include "transport/srt/pacing_timer.h"

namespace osmivane::ndi {

// Without an instance the block is dropped, so the clock can tick while no source exists. The
// stride arrives in floats and the frame wants bytes: 512 becomes 2048.
void NdiSendTarget::SendBlock(const float* data, int stride, int channels, int frames) {
  if (instance == nullptr) return;
  NdiAudioFrameV3 frame{};
  frame.sampleRate = static_cast<int32_t>(std::lround(rate));
  frame.channels = channels;
  frame.samples = frames;
  frame.timecode = kNdiTimecodeSynthesize;
  frame.fourcc = kNdiFourccFltp;
  // The runtime only reads the frame; its record has no const.
  frame.data = reinterpret_cast<uint8_t*>(const_cast<float*>(data));
  frame.channelStrideBytes = stride * static_cast<int32_t>(sizeof(float));
  frame.metadata = nullptr;
  frame.timestamp = 0;
  api.send_send_audio_v3(instance, &frame);
}

NdiSender::~NdiSender() { Stop(); }

void NdiSender::Start(const std::string& feedName) {
  {
    std::lock_guard lock(mMutex);
    if (feedName != mFeedName) {
      mFeedName = feedName;
      mSettingsGeneration += 1;
    }
  }
  if (mThread.Running()) return;
  mStatus.store(kNdiSendStarting);
  // The worker dereferences the tap's ring as soon as it runs, so the tap is enabled first and
  // disabled again if no thread starts.
  mTap.Enable();
  if (!mThread.Start([this] { Run(); })) {
    mTap.Disable();
    SetError(kNdiSenderThreadNotStarted);
    mStatus.store(kNdiSendRetrying);
  }
}

void NdiSender::Stop() {
  if (!mThread.Running()) return;
  mTap.Disable();
  mThread.Stop();
  // Stored only after the join, as a running worker could still overwrite both values.
  mReceivers.store(0);
  mStatus.store(kNdiSendIdle);
}

std::string NdiSender::FeedName() const {
  std::lock_guard lock(mMutex);
  return mFeedName;
}

std::string NdiSender::Error() const {
  std::lock_guard lock(mMutex);
  return mError;
}

std::string NdiSender::SourceName() const {
  std::lock_guard lock(mMutex);
  return mNetworkName;
}

void NdiSender::SetError(std::string text) {
  std::lock_guard lock(mMutex);
  mError = std::move(text);
}

void NdiSender::SetNetworkName(std::string name) {
  std::lock_guard lock(mMutex);
  mNetworkName = std::move(name);
}

void NdiSender::Run() {
  pthread_setname_np(pthread_self(), "ndi sender");  // for profilers and the benchmark
  srt::RaiseThreadPriority();
  const NdiRuntime& runtime = NdiRuntime::Instance();
  if (runtime.api == nullptr) {
    SetError(runtime.error);
    mStatus.store(kNdiSendUnavailable);
    IdleUntilStopped();
    return;
  }
  RunWithRuntime(*runtime.api);
}

// Holds the worker, and with it the unavailable status, until Stop.
void NdiSender::IdleUntilStopped() {
  srt::PacingTimer timer;
  while (mThread.Running()) timer.Wait();
}

// Tries "Feed", then "Feed 2", "Feed 3" and so on up to kNameTries, and returns null when the
// runtime refuses them all. The numbered flag is written only on success.
NdiSendInstance* NdiSender::CreateSource(const NdiApi& api, const std::string& feedName, bool& numbered) {
  for (int n = 1; n <= kNameTries; ++n) {
    const std::string name = n == 1 ? feedName : feedName + " " + std::to_string(n);
    const NdiSendSettings settings{name.c_str(), nullptr, false, false};
    if (NdiSendInstance* instance = api.send_create(&settings)) {
      numbered = n > 1;
      return instance;
    }
  }
  return nullptr;
}

void NdiSender::RunWithRuntime(const NdiApi& api) {
  srt::PacingTimer timer;
  NdiRuntimeLease lease;
  AudioRing& ring = *mTap.Ring();  // made by Start before the worker
  srt::SendClock clock;
  double lastRate = mRate.load();
  int lastChannels = mTap.Channels();
  double lastLatency = mLatency.load();
  clock.Reset(ring, lastRate, lastChannels, lastLatency);
  NdiSendInstance* instance = nullptr;
  const double t0 = srt::MonotonicSeconds();
  bool haveGeneration = false;
  uint64_t lastGeneration = 0;
  double retryTime = 0.0;
  double nextPoll = 0.0;
  std::string feedName;

  while (mThread.Running()) {
    const double t = srt::MonotonicSeconds() - t0;
    uint64_t generation = 0;
    {
      // Name and generation are read under one lock, so the generation remembered for an instance
      // belongs to the name it was made with.
      std::lock_guard lock(mMutex);
      if (feedName != mFeedName) feedName = mFeedName;  // copies only on a change: no allocation per pass
      generation = mSettingsGeneration;
    }
    if (instance != nullptr && (!haveGeneration || generation != lastGeneration)) {
      api.send_destroy(instance);
      instance = nullptr;
      mReceivers.store(0);
      SetNetworkName({});
      // Time counts from t0, so zero means due now: the replacement is tried in this same pass.
      retryTime = 0.0;
    }
    if (instance == nullptr && t >= retryTime) {
      bool numbered = false;
      // A runtime whose re-initialise failed is not called; it is tried
      // again with the next round.
      instance = lease.Ready() ? CreateSource(api, feedName, numbered) : nullptr;
      mNameNumbered.store(instance != nullptr && numbered);
      haveGeneration = true;
      lastGeneration = generation;
      if (instance != nullptr) {
        const NdiSourceDescriptor* source = api.send_get_source_name(instance);
        std::string networkName = source != nullptr && source->name != nullptr ? source->name : feedName;
        {
          std::lock_guard lock(mMutex);
          mError.clear();
          mNetworkName = std::move(networkName);
        }
        mStatus.store(kNdiSendSending);
        nextPoll = 0.0;
      } else {
        // The text goes in before the status, so a reader who sees retrying finds its reason.
        SetError(kNdiSourceNotCreated);
        mStatus.store(kNdiSendRetrying);
        retryTime = t + kRetrySeconds;
      }
    }

    const double rate = mRate.load();
    const int channels = mTap.Channels();
    // The negated equality also counts a NaN rate as a change.
    if (!(rate == lastRate) || channels != lastChannels) {
      lastRate = rate;
      lastChannels = channels;
      clock.Reset(ring, lastRate, lastChannels, lastLatency);
    }
    const double latency = mLatency.load();
    if (latency != lastLatency) {
      clock.SetLatency(ring, latency);
      lastLatency = latency;
    }
    // The exchange reads and clears the request in one step, so one arriving meanwhile is kept for
    // the next pass.
    if (mResetDropouts.exchange(false)) clock.ResetDropouts();
    NdiSendTarget target(instance, lastRate, api);
    clock.Tick(ring, target, t);
    mDropouts.store(clock.Dropouts());
    if (instance != nullptr && t >= nextPoll) {
      mReceivers.store(api.send_get_no_connections(instance, 0));
      nextPoll = t + kReceiverPollSeconds;
    }
    timer.Wait();
  }

  // Must precede the release of the lease at scope end, since the last lease shuts the runtime
  // down.
  if (instance != nullptr) api.send_destroy(instance);
  SetNetworkName({});
}

}  // namespace osmivane::ndi
