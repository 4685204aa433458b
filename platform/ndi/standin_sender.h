#pragma once
// A published source of the stand-in runtime: a registry entry plus a TCP
// listener on 127.0.0.1 served by one I/O thread.
//
// Threads: SendAudio runs on the caller's thread (the plug-in's paced sender
// thread) and only copies the frame and queues it under mMutex: it never
// waits for the network, and after the first frame it allocates nothing
// while receivers keep up (the message buffers and queues are reused). The I/O thread owns the sockets, accepts, answers
// hellos and writes queued messages. mMutex guards the connection list and
// each connection's queue and welcomed flag; the I/O thread changes the list
// only under it, and does its socket calls outside it on a shared_ptr copy.
//
// Slots: a local program must not starve real receivers by holding
// connections. A connection still in its handshake after kHelloTimeout, or
// whose queue stays full (it does not read) for kStallLimit, is dropped;
// when every slot is taken a newcomer takes the slot of the oldest
// connection still in its handshake, else of the longest stalled one; and
// one receiver name holds at most kMaxPerPeer slots.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndi/standin_message.h"
#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_socket.h"
#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi_standin {

class Sender {
 public:
  // Nothing when the name is unusable or already taken on this computer.
  static std::unique_ptr<Sender> Create(const std::string& name);
  ~Sender();

  const NdiSourceDescriptor* SourceName() const { return &mDescriptor; }
  // Copies and queues the frame; never blocks on the network.
  void SendAudio(const NdiAudioFrameV3& frame);
  int32_t Connections(uint32_t timeoutMs);

  static constexpr size_t kQueueLimit = 64;  // messages per connection (about 0.6 s of 10 ms blocks)
  static constexpr size_t kMaxConnections = 32;
  static constexpr size_t kMaxPerPeer = 16;  // half: one name never holds every slot
  static constexpr auto kHelloTimeout = std::chrono::seconds(2);
  static constexpr auto kStallLimit = std::chrono::seconds(1);

 private:
  struct Connection {
    UniqueFd fd;
    Clock::time_point helloDeadline;
    std::vector<uint8_t> hello;  // I/O thread only
    Message current;             // I/O thread only: the message being written
    size_t offset = 0;           // I/O thread only
    bool helloDone = false;      // I/O thread only
    bool welcomed = false;                  // under mMutex
    bool dropped = false;                   // under mMutex: out of the list, closed once unreferenced
    std::string peer;                       // under mMutex: the receiver's name, once welcomed
    std::optional<Clock::time_point> fullSince;  // under mMutex: since when the queue is full
    MessageQueue<kQueueLimit> queue;        // under mMutex
  };

  Sender() = default;
  void Run();
  void Accept();
  bool ReadFrom(Connection& connection);
  bool WriteTo(Connection& connection);
  void Drop(const std::shared_ptr<Connection>& connection);
  // A connection whose slot a newcomer may take; null when none. Under mMutex.
  std::shared_ptr<Connection> SlotToReclaim() const;
  // Whether the receiver name may take one more slot. Under mMutex.
  bool PeerHasRoom(const std::string& peer) const;
  // Drops the connections that stalled past kStallLimit or never completed their hello.
  void DropSilent(const std::vector<std::shared_ptr<Connection>>& polled, Clock::time_point now);
  // Encodes the frame into a pooled buffer; nothing when the frame is malformed. Under mMutex.
  std::optional<Message> BuildMessage(const NdiAudioFrameV3& frame);

  std::string mFullName;
  NdiSourceDescriptor mDescriptor{};
  std::optional<SourceClaim> mClaim;
  UniqueFd mListener;
  Waker mWaker;
  std::atomic<bool> mStop{false};
  std::thread mThread;

  std::mutex mMutex;
  MessagePool mPool;  // outlives the connections, which may still hold its messages
  std::condition_variable mConnectionsChanged;
  std::vector<std::shared_ptr<Connection>> mConnections;
  int32_t mWelcomedCount = 0;
  int64_t mFramesSeen = 0;
  int64_t mSamplesSent = 0;
  int64_t mTimecodeBase = -1;
};

}  // namespace osmivane::ndi_standin
