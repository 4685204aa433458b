#pragma once
// The stand-in sender's outgoing messages without an allocation per frame.
//
// Message: one encoded wire message, shared by every connection that sends
// it and counted by reference. MessagePool: the sender's buffers, handed out
// again once no message refers to them; a new buffer is made only when every
// one is still queued somewhere (a receiver fell behind), and at most
// kQueueLimit + kMaxConnections + 1 are ever in use at once (each queue holds
// the newest messages, each connection writes one more, one is being built).
// MessageQueue: a connection's bounded queue in place, dropping the oldest.
//
// Threads: the pool is used under the sender's mutex by the thread that
// sends audio. Messages are copied and released on that thread and on the
// I/O thread. A buffer's count is released with release ordering and the
// pool sees it reach zero with acquire, so the I/O thread's last read of the
// bytes happens before the pool writes them again.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace osmivane::ndi_standin {

struct MessageBuffer {
  std::vector<uint8_t> bytes;
  std::atomic<int32_t> refs{0};
  std::atomic<bool> pooled{false};  // false: the last message deletes it
};

class Message {
 public:
  Message() = default;
  // A message of its own buffer (the handshake's answer), freed with its last copy.
  static Message Own(std::vector<uint8_t> bytes);
  Message(const Message& other) : mBuffer(other.mBuffer) {
    if (mBuffer != nullptr) mBuffer->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Message(Message&& other) noexcept : mBuffer(std::exchange(other.mBuffer, nullptr)) {}
  Message& operator=(Message other) noexcept {
    std::swap(mBuffer, other.mBuffer);
    return *this;
  }
  ~Message() { Release(); }

  explicit operator bool() const { return mBuffer != nullptr; }
  const std::vector<uint8_t>& Bytes() const { return mBuffer->bytes; }
  void Reset() {
    Release();
    mBuffer = nullptr;
  }

 private:
  friend class MessagePool;
  explicit Message(MessageBuffer* counted) : mBuffer(counted) {}
  void Release() {
    if (mBuffer != nullptr && mBuffer->refs.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        !mBuffer->pooled.load(std::memory_order_acquire))
      delete mBuffer;
  }
  MessageBuffer* mBuffer = nullptr;
};

class MessagePool {
 public:
  static constexpr size_t kInitialBuffers = 8;

  MessagePool() = default;
  MessagePool(const MessagePool&) = delete;
  MessagePool& operator=(const MessagePool&) = delete;
  ~MessagePool();

  // A message of `size` bytes to fill through `data` before it is shared.
  // Reuses the first free buffer; allocates only when none is free or the
  // buffer is smaller than size (a larger format than before).
  Message Acquire(size_t size, uint8_t*& data);
  size_t Buffers() const { return mBuffers.size(); }

 private:
  std::vector<std::unique_ptr<MessageBuffer>> mBuffers;
};

// At most `kCapacity` messages; pushing onto a full queue drops the oldest.
template <size_t kCapacity>
class MessageQueue {
 public:
  // True when the oldest message was dropped to make room.
  bool Push(Message message) {
    bool dropped = false;
    if (mCount == kCapacity) {
      Pop();
      dropped = true;
    }
    mSlots[(mHead + mCount) % kCapacity] = std::move(message);
    mCount += 1;
    return dropped;
  }
  Message Pop() {
    Message front = std::move(mSlots[mHead]);
    mHead = (mHead + 1) % kCapacity;
    mCount -= 1;
    return front;
  }
  bool Empty() const { return mCount == 0; }
  size_t Size() const { return mCount; }

 private:
  std::array<Message, kCapacity> mSlots{};
  size_t mHead = 0;
  size_t mCount = 0;
};

}  // namespace osmivane::ndi_standin
