/*
 * Connects to one named source and hands its audio frames to a caller on another thread. Run loops
 * on the receiver's own thread: it looks the port up in the registry, connects, swaps names in
 * Handshake, then stays in ReadMessages until the connection ends. Queue passes each complete
 * frame through mQueue to Capture, which moves it into one of the handed-out containers, where its
 * buffers live until Free or the destructor. Socket waits and pauses take mWaker, so raising it
 * once mStop is set ends the thread promptly.
 */
#include "platform/ndi/standin_receiver.h"

#include <algorithm>
#include <random>

#include "platform/ndi/standin_faults.h"
#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_stats.h"

namespace osmivane::ndi_standin {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(1);
constexpr auto kHandshakeTimeout = std::chrono::seconds(2);
constexpr auto kLookupPause = std::chrono::milliseconds(100);
// After a connection that brought no frame (refused, no handshake, closed or
// garbage at once), the next attempt waits twice as long as the last, up to
// the receiver's retry period; a frame resets it.
constexpr auto kRetryPauseLimit = std::chrono::milliseconds(2000);

}  // namespace

// The thread starts last, because it reads mWanted and mReceiverName without a lock; neither may
// change afterwards. It holds a raw pointer to the receiver, which stays valid because the
// destructor joins. An unusable registry folder gives null, while an invalid receiver name is
// merely replaced.
std::unique_ptr<Receiver> Receiver::Create(const std::string& sourceName, const std::string& receiverName) {
  std::optional<std::string> folder = RegistryFolder();
  if (!folder) return nullptr;
  std::unique_ptr<Receiver> receiver(new Receiver);
  receiver->mWanted = sourceName;
  receiver->mReceiverName = ValidName(receiverName) ? receiverName : "receiver";
  receiver->mThread = std::thread([r = receiver.get(), f = *folder] { r->Run(f); });
  return receiver;
}

Receiver::~Receiver() {
  mStop.store(true);
  mWaker.Wake();  // left raised: every later wait of the thread returns at once
  if (mThread.joinable()) mThread.join();
}

void Receiver::Pause(std::chrono::milliseconds time) const { SleepUntil(Clock::now() + time, mWaker); }

bool Receiver::Handshake(int fd) {
  const auto hello = EncodeHandshake(kHelloMagic, mReceiverName);
  if (WriteAll(fd, hello.data(), hello.size(), Clock::now() + kHandshakeTimeout, mWaker) != IoResult::kOk)
    return false;
  // The reply has its own two seconds, shared by header and name, so a source that sends one and
  // stalls on the other still fails on time.
  const Clock::time_point deadline = Clock::now() + kHandshakeTimeout;
  uint8_t header[kHandshakeHeaderSize];
  if (ReadExact(fd, header, sizeof header, deadline, mWaker) != IoResult::kOk) return false;
  uint16_t nameBytes = 0;
  if (!ParseHandshakeHeader(header, sizeof header, kWelcomeMagic, nameBytes)) {
    Count(Stats::Instance().protocolErrors);
    return false;
  }
  std::string name(nameBytes, '\0');
  if (ReadExact(fd, name.data(), name.size(), deadline, mWaker) != IoResult::kOk) return false;
  // A reused port must not be mistaken for the source.
  return name == mWanted;
}

// Overflow drops the oldest frame, so a slow caller gets recent audio: with 32 queued, the 33rd
// pushes out the first. That frame was already counted as delivered and is then counted as dropped
// too.
void Receiver::Queue(std::unique_ptr<Frame> frame) {
  Stats& stats = Stats::Instance();
  Count(stats.framesDelivered);
  std::lock_guard lock(mMutex);
  mQueue.push_back(std::move(frame));
  if (mQueue.size() > kQueueLimit) {
    mQueue.pop_front();
    Count(stats.framesDropped);
  }
  mArrived.notify_one();
}

bool Receiver::ReadMessages(int fd) {
  std::minstd_rand random(uint32_t(reinterpret_cast<uintptr_t>(this)));
  bool delivered = false;
  while (!mStop.load()) {
    uint8_t bytes[kAudioHeaderSize];
    if (ReadExact(fd, bytes, sizeof bytes, std::nullopt, mWaker) != IoResult::kOk) return delivered;
    auto frame = std::make_unique<Frame>();
    if (!ParseAudioHeader(bytes, sizeof bytes, frame->header)) {
      Count(Stats::Instance().protocolErrors);
      return delivered;
    }
    frame->metadata.resize(frame->header.metadataBytes);
    frame->data.resize(frame->header.dataBytes);
    if (ReadExact(fd, frame->metadata.data(), frame->metadata.size(), std::nullopt, mWaker) != IoResult::kOk ||
        ReadExact(fd, frame->data.data(), frame->data.size(), std::nullopt, mWaker) != IoResult::kOk)
      return delivered;
    if (!ValidMetadata(frame->metadata)) {
      Count(Stats::Instance().protocolErrors);
      return delivered;
    }
    if (int jitter = Faults::Instance().Get().jitterMs; jitter > 0)
      Pause(std::chrono::milliseconds(random() % uint32_t(jitter + 1)));
    Queue(std::move(frame));
    delivered = true;
  }
  return delivered;
}

void Receiver::Run(std::string folder) {
  // Starting from 100 ms, failures in a row wait 200, 400, 800, 1600 and then 2000 ms. A missing
  // entry waits 100 ms and leaves retryPause as it was.
  std::chrono::milliseconds retryPause = kLookupPause;
  while (!mStop.load()) {
    if (int delay = Faults::Instance().Get().connectDelayMs; delay > 0) Pause(std::chrono::milliseconds(delay));
    std::optional<RegistryEntry> entry = LookupSource(folder, mWanted);
    if (!entry) {
      Pause(kLookupPause);
      continue;
    }
    UniqueFd fd = ConnectToLoopback(entry->port, Clock::now() + kConnectTimeout, mWaker);
    bool delivered = false;
    if (fd.Valid() && Handshake(fd.Get())) {
      mConnections.store(1);
      delivered = ReadMessages(fd.Get());
      mConnections.store(0);
    }
    fd.Reset();
    // A source that keeps failing is not called ten times a second.
    retryPause = delivered ? kLookupPause : std::min(2 * retryPause, kRetryPauseLimit);
    Pause(delivered ? kLookupPause : retryPause);
  }
}

int32_t Receiver::Capture(NdiAudioFrameV3* audio, uint32_t timeoutMs) {
  if (Faults::Instance().Get().captureError) return kNdiFrameError;
  std::unique_lock lock(mMutex);
  // A null audio keeps the predicate false, so the call waits out the timeout and reports no
  // frame.
  bool got = mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return audio != nullptr && !mQueue.empty(); });
  if (!got) return kNdiFrameNone;
  std::unique_ptr<Frame> frame = std::move(mQueue.front());
  mQueue.pop_front();
  const AudioHeader& h = frame->header;
  *audio = NdiAudioFrameV3{h.sampleRate, h.channels, h.samples, h.timecode, h.fourcc,
                           frame->data.empty() ? nullptr : frame->data.data(),
                           frame->data.empty() ? 0 : h.strideBytes,
                           frame->metadata.empty() ? nullptr : frame->metadata.c_str(), h.timestamp};
  // Moving the unique_ptr leaves the Frame where it is on the heap, so the data and metadata
  // pointers just given out stay valid. The data address is the key by which Free finds the frame
  // again.
  if (audio->data != nullptr) {
    mHandedOut.emplace(audio->data, std::move(frame));
  } else {
    mHandedOutEmpty.push_back(std::move(frame));
  }
  Count(Stats::Instance().framesCaptured);
  return kNdiFrameAudio;
}

void Receiver::Free(const NdiAudioFrameV3* audio) {
  Stats& stats = Stats::Instance();
  if (audio == nullptr) {
    Count(stats.misuse);
    return;
  }
  std::lock_guard lock(mMutex);
  if (audio->data != nullptr) {
    // Erasing the map entry destroys the Frame, and with it both the samples and the metadata
    // text. An address not in the map counts as misuse and changes nothing else.
    if (mHandedOut.erase(audio->data) == 0) {
      Count(stats.misuse);
      return;
    }
  } else if (!mHandedOutEmpty.empty()) {
    mHandedOutEmpty.pop_front();
  } else {
    Count(stats.misuse);
    return;
  }
  Count(stats.framesFreed);
}

}  // namespace osmivane::ndi_standin
