#include "platform/ndi/standin_message.h"

namespace osmivane::ndi_standin {

Message Message::Own(std::vector<uint8_t> bytes) {
  auto* buffer = new MessageBuffer;
  buffer->bytes = std::move(bytes);
  buffer->refs.store(1, std::memory_order_relaxed);
  return Message(buffer);
}

MessagePool::~MessagePool() {
  // Buffers still referenced (never the case once the sender's I/O thread
  // has ended) are handed over to their last message.
  for (std::unique_ptr<MessageBuffer>& buffer : mBuffers) {
    buffer->pooled.store(false, std::memory_order_release);
    if (buffer->refs.load(std::memory_order_acquire) != 0) buffer.release();
  }
}

Message MessagePool::Acquire(size_t size, uint8_t*& data) {
  if (mBuffers.empty()) {
    // The first frame makes a few buffers of its size, so that an I/O
    // thread a few frames behind does not make the sender allocate.
    mBuffers.reserve(kInitialBuffers);
    for (size_t i = 0; i < kInitialBuffers; ++i) {
      mBuffers.push_back(std::make_unique<MessageBuffer>());
      mBuffers.back()->pooled.store(true, std::memory_order_relaxed);
      mBuffers.back()->bytes.reserve(size);
    }
  }
  MessageBuffer* free = nullptr;
  for (const std::unique_ptr<MessageBuffer>& buffer : mBuffers) {
    if (buffer->refs.load(std::memory_order_acquire) == 0) {
      free = buffer.get();
      break;
    }
  }
  if (free == nullptr) {
    mBuffers.push_back(std::make_unique<MessageBuffer>());
    free = mBuffers.back().get();
    free->pooled.store(true, std::memory_order_relaxed);
  }
  free->refs.store(1, std::memory_order_relaxed);  // no other message refers to it
  free->bytes.resize(size);
  data = free->bytes.data();
  return Message(free);
}

}  // namespace osmivane::ndi_standin
