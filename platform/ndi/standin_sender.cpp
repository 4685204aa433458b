/*
 * Publishes one source and sends its audio to the receivers it has welcomed. SendAudio, on the
 * caller's thread, turns a frame into one message and pushes it to the connections' queues; the
 * I/O thread in Run accepts connections, reads hellos, writes the queues out and drops connections
 * that fail or stall. mMutex guards the connection list, the queues and the welcomed count, while
 * the partly read hello and the message being written belong to the I/O thread. mWaker tells that
 * thread of new messages and of the stop.
 */
#include "platform/ndi/standin_sender.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ndi/standin_faults.h"
#include "platform/ndi/standin_stats.h"
#include "platform/ndi/standin_wire.h"

namespace osmivane::ndi_standin {
namespace {

constexpr int kSendBufferBytes = 64 * 1024;  // the kernel doubles it

int64_t NowIn100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count() /
         100;
}

}  // namespace

// The listener must exist before the claim, since the entry publishes its port, and the thread
// starts last, once all it reads is set. The name is checked again after the machine label is
// added. mDescriptor points into mFullName, which must therefore not change.
std::unique_ptr<Sender> Sender::Create(const std::string& name) {
  if (!ValidName(name)) return nullptr;
  std::optional<std::string> folder = RegistryFolder();
  if (!folder) return nullptr;
  std::unique_ptr<Sender> sender(new Sender);
  sender->mFullName = FullSourceName(name);
  if (!ValidName(sender->mFullName)) return nullptr;
  uint16_t port = 0;
  sender->mListener = ListenOnLoopback(port);
  if (!sender->mListener.Valid()) return nullptr;
  RegistryEntry entry{sender->mFullName, port, int32_t(getpid())};
  sender->mClaim = SourceClaim::Claim(*folder, entry, Faults::Instance().Get().linkDelayMs);
  if (!sender->mClaim) return nullptr;
  sender->mDescriptor = {sender->mFullName.c_str(), nullptr};
  sender->mThread = std::thread([s = sender.get()] { s->Run(); });
  return sender;
}

Sender::~Sender() {
  mClaim.reset();  // the source leaves the registry first
  mStop.store(true);
  mWaker.Wake();
  if (mThread.joinable()) mThread.join();
}

// Runs under mMutex, which covers the pool and the timecode counters. A frame that is refused
// leaves those counters unchanged.
std::optional<Message> Sender::BuildMessage(const NdiAudioFrameV3& frame) {
  if (frame.channels < 0 || frame.channels > kMaxChannels || frame.samples < 0 || frame.samples > kMaxSamples ||
      frame.sampleRate < 0 || frame.sampleRate > kMaxSampleRate)
    return std::nullopt;
  AudioHeader header;
  header.sampleRate = frame.sampleRate;
  header.channels = frame.channels;
  header.samples = frame.samples;
  header.fourcc = frame.fourcc;
  header.timestamp = frame.timestamp;
  const bool planarFloat = frame.fourcc == kNdiFourccFltp && frame.data != nullptr && frame.samples > 0;
  const size_t channelBytes = size_t(frame.samples) * 4;
  if (planarFloat) {
    if (frame.channelStrideBytes < 0 || size_t(frame.channelStrideBytes) < channelBytes) return std::nullopt;
    // Padding between channels is left out. With 480 samples, 2 channels and a stride of 2048
    // bytes, a channel holds 1920 bytes and dataBytes is 3840; the copy below reads the second
    // channel at 2048 and writes it at 1920.
    header.strideBytes = int32_t(channelBytes);  // carried packed: only what each channel holds
    header.dataBytes = uint32_t(channelBytes * size_t(frame.channels));
  }
  std::string_view metadata;
  if (frame.metadata != nullptr) {
    metadata = std::string_view(frame.metadata, strnlen(frame.metadata, kMaxMetadataBytes + 1));
    if (metadata.size() > kMaxMetadataBytes) return std::nullopt;
  }
  header.metadataBytes = uint32_t(metadata.size());
  if (frame.timecode == kNdiTimecodeSynthesize) {
    // The wall clock is read once; later synthesized timecodes advance by samples, so uneven calls
    // do not show in them. Units are 100 ns: at 48000 Hz, 480 earlier samples add 480 * 10000000 /
    // 48000 = 100000, or 10 ms.
    if (mTimecodeBase < 0) mTimecodeBase = NowIn100ns();
    header.timecode = frame.sampleRate > 0 ? mTimecodeBase + mSamplesSent * 10000000 / frame.sampleRate : mTimecodeBase;
  } else {
    header.timecode = frame.timecode;
  }
  // Added after the timecode is set, so a frame bears the time of its first sample. SendAudio may
  // still discard the frame, which then shows as a gap in synthesized timecodes.
  mSamplesSent += frame.samples;
  uint8_t* bytes = nullptr;
  Message message = mPool.Acquire(kAudioHeaderSize + metadata.size() + header.dataBytes, bytes);
  const auto encoded = EncodeAudioHeader(header);
  std::memcpy(bytes, encoded.data(), encoded.size());
  if (!metadata.empty()) std::memcpy(bytes + kAudioHeaderSize, metadata.data(), metadata.size());
  uint8_t* out = bytes + kAudioHeaderSize + metadata.size();
  for (int32_t c = 0; planarFloat && c < frame.channels; ++c)
    std::memcpy(out + size_t(c) * channelBytes, frame.data + size_t(c) * size_t(frame.channelStrideBytes), channelBytes);
  return message;
}

void Sender::SendAudio(const NdiAudioFrameV3& frame) {
  Stats& stats = Stats::Instance();
  const int dropEvery = Faults::Instance().DropEvery();
  {
    std::lock_guard lock(mMutex);
    std::optional<Message> message = BuildMessage(frame);
    if (!message) {
      Count(stats.misuse);
      return;
    }
    mFramesSeen += 1;
    Count(stats.framesSent);
    if (dropEvery > 0 && mFramesSeen % dropEvery == 0) {
      Count(stats.framesDropped);
      return;
    }
    const Clock::time_point now = Clock::now();
    for (auto& connection : mConnections) {
      if (!connection->welcomed) continue;
      if (connection->queue.Push(*message)) Count(stats.framesDropped);
      // fullSince keeps the moment the queue first filled; WriteTo clears it on taking a message,
      // and DropSilent measures the stall from it.
      if (connection->queue.Size() == kQueueLimit && !connection->fullSince) connection->fullSince = now;
    }
  }
  mWaker.Wake();
}

int32_t Sender::Connections(uint32_t timeoutMs) {
  std::unique_lock lock(mMutex);
  if (timeoutMs > 0)
    mConnectionsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mWelcomedCount > 0; });
  return mWelcomedCount;
}

void Sender::Accept() {
  for (;;) {
    int fd = accept4(mListener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // A modest, fixed send buffer: a receiver that stops reading shows as a
    // full queue within a second, not after megabytes of autotuned buffer.
    const int sendBuffer = kSendBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    auto connection = std::make_shared<Connection>();
    connection->fd = UniqueFd(fd);
    connection->helloDeadline = Clock::now() + kHelloTimeout;
    std::shared_ptr<Connection> reclaimed;
    {
      std::lock_guard lock(mMutex);
      // When the list is full and nothing can be reclaimed, the new connection is not stored and
      // closes as its pointer goes. With a reclaimed slot the list is briefly one over the limit,
      // until Drop, which takes mMutex itself and so must run after this block.
      if (mConnections.size() >= kMaxConnections) reclaimed = SlotToReclaim();
      if (mConnections.size() < kMaxConnections || reclaimed) mConnections.push_back(std::move(connection));
    }
    if (reclaimed) Drop(reclaimed);  // the I/O thread's own list still holds it until the next poll
  }
}

// Call with mMutex held. Connections not yet welcomed go first, the earliest deadline being the
// longest waiting, then the one stalled longest. A welcomed receiver whose queue has not filled is
// not chosen, so the result may be null.
std::shared_ptr<Sender::Connection> Sender::SlotToReclaim() const {
  std::shared_ptr<Connection> oldestHello, longestStalled;
  for (const auto& connection : mConnections) {
    if (!connection->welcomed) {
      if (!oldestHello || connection->helloDeadline < oldestHello->helloDeadline) oldestHello = connection;
    } else if (connection->fullSince && (!longestStalled || *connection->fullSince < *longestStalled->fullSince)) {
      longestStalled = connection;
    }
  }
  return oldestHello ? oldestHello : longestStalled;
}

bool Sender::PeerHasRoom(const std::string& peer) const {
  const auto same = std::count_if(mConnections.begin(), mConnections.end(), [&](const auto& connection) {
    return connection->welcomed && connection->peer == peer;
  });
  return size_t(same) < kMaxPerPeer;
}

void Sender::DropSilent(const std::vector<std::shared_ptr<Connection>>& polled, Clock::time_point now) {
  for (const auto& connection : polled) {
    bool stalled = false;
    {
      std::lock_guard lock(mMutex);
      stalled = connection->fullSince && now - *connection->fullSince > kStallLimit;
    }
    if (stalled || (!connection->helloDone && now > connection->helloDeadline)) Drop(connection);
  }
}

// Reads the hello; after it the receiver has nothing more to say, so any byte is a protocol error.
bool Sender::ReadFrom(Connection& connection) {
  uint8_t buffer[2048];
  for (;;) {
    ssize_t n = read(connection.fd.Get(), buffer, sizeof buffer);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (connection.helloDone) {
      Count(Stats::Instance().protocolErrors);
      return false;
    }
    // The hello may come in pieces, so bytes gather here across calls until header and name are
    // complete.
    connection.hello.insert(connection.hello.end(), buffer, buffer + n);
    if (connection.hello.size() < kHandshakeHeaderSize) continue;
    uint16_t nameBytes = 0;
    if (!ParseHandshakeHeader(connection.hello.data(), kHandshakeHeaderSize, kHelloMagic, nameBytes) ||
        connection.hello.size() > kHandshakeHeaderSize + nameBytes) {
      Count(Stats::Instance().protocolErrors);
      return false;
    }
    if (connection.hello.size() < kHandshakeHeaderSize + nameBytes) continue;
    std::string_view name(reinterpret_cast<const char*>(connection.hello.data()) + kHandshakeHeaderSize, nameBytes);
    if (!ValidName(name)) {
      Count(Stats::Instance().protocolErrors);
      return false;
    }
    connection.helloDone = true;
    if (Faults::Instance().Get().noHandshake) continue;  // accepted, never answered
    std::lock_guard lock(mMutex);
    // Accept may have dropped this connection earlier in the same round. Welcoming it now would
    // raise mWelcomedCount with nothing left to lower it, as Drop ignores connections no longer
    // listed.
    if (connection.dropped || !PeerHasRoom(std::string(name))) return false;
    // Placing the welcome in current, not the queue, puts it ahead of audio, which SendAudio
    // pushes only once welcomed is set.
    connection.current = Message::Own(EncodeHandshake(kWelcomeMagic, mFullName));
    connection.offset = 0;
    connection.peer = std::string(name);
    connection.welcomed = true;
    mWelcomedCount += 1;
    mConnectionsChanged.notify_all();
  }
}

bool Sender::WriteTo(Connection& connection) {
  for (;;) {
    if (!connection.current) {
      std::lock_guard lock(mMutex);
      if (connection.queue.Empty()) return true;
      // Once popped, a message is out of reach of a full queue, so one that is half written gets
      // finished and the stream stays in step.
      connection.current = connection.queue.Pop();
      connection.fullSince.reset();  // it reads again
      connection.offset = 0;
    }
    const std::vector<uint8_t>& bytes = connection.current.Bytes();
    ssize_t n = send(connection.fd.Get(), bytes.data() + connection.offset, bytes.size() - connection.offset,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    connection.offset += size_t(n);
    if (connection.offset == bytes.size()) connection.current.Reset();
  }
}

// A connection can get here twice in one round, so only the call that still finds it listed lowers
// the count. Its descriptor stays open while polled holds it, so the number cannot be reused
// during the round.
void Sender::Drop(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mMutex);
  const auto at = std::find(mConnections.begin(), mConnections.end(), connection);
  if (at == mConnections.end()) return;  // already dropped
  connection->dropped = true;
  if (connection->welcomed) mWelcomedCount -= 1;
  mConnections.erase(at);
  mConnectionsChanged.notify_all();
}

void Sender::Run() {
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Connection>> polled;
  while (!mStop.load()) {
    fds.assign({{mWaker.Fd(), POLLIN, 0}, {mListener.Get(), POLLIN, 0}});
    {
      std::lock_guard lock(mMutex);
      // This copy fixes the order for the round: polled[i] matches fds[i + 2], even when Accept or
      // Drop changes mConnections.
      polled = mConnections;
      for (auto& connection : polled) {
        // POLLOUT is asked for only when something waits; a writable socket would otherwise make
        // poll return at once every time.
        bool pending = static_cast<bool>(connection->current) || !connection->queue.Empty();
        fds.push_back({connection->fd.Get(), short(POLLIN | (pending ? POLLOUT : 0)), 0});
      }
    }
    // The 200 ms limit lets DropSilent run even when no socket stirs.
    int n = poll(fds.data(), fds.size(), 200);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) mWaker.Drain();
    if (fds[1].revents != 0) Accept();
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < polled.size(); ++i) {
      Connection& connection = *polled[i];
      short events = fds[i + 2].revents;
      bool keep = !(events & (POLLERR | POLLNVAL));
      if (keep && (events & (POLLIN | POLLHUP))) keep = ReadFrom(connection);
      if (keep) keep = WriteTo(connection);
      if (!keep) Drop(polled[i]);
    }
    DropSilent(polled, now);
  }
  std::lock_guard lock(mMutex);
  mConnections.clear();
  mWelcomedCount = 0;
}

}  // namespace osmivane::ndi_standin
