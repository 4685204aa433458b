#pragma once
// A receiver of the stand-in runtime: one thread looks its source up by full
// name, connects over 127.0.0.1, checks the handshake, reads audio messages
// and queues them; on EOF or any malformed message it drops the connection
// and looks the name up again, which is how it reconnects when its source
// goes away and comes back. A source that keeps failing (refuses, never
// answers the handshake, hangs up or sends garbage before a frame) is called
// again after a pause that doubles up to 2 s.
//
// Threads: the receiver thread writes the frame queue and the connection
// count; Capture and Free run on the caller's thread. mMutex guards the
// queue and the frames handed out; the count is atomic.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndi/standin_socket.h"
#include "platform/ndi/standin_wire.h"
#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi_standin {

class Receiver {
 public:
  static std::unique_ptr<Receiver> Create(const std::string& sourceName, const std::string& receiverName);
  ~Receiver();

  int32_t Capture(NdiAudioFrameV3* audio, uint32_t timeoutMs);
  void Free(const NdiAudioFrameV3* audio);
  int32_t Connections() const { return mConnections.load(); }

  static constexpr size_t kQueueLimit = 32;

 private:
  struct Frame {
    AudioHeader header;
    std::vector<uint8_t> data;
    std::string metadata;
  };

  Receiver() = default;
  void Run(std::string folder);
  bool Handshake(int fd);
  // Reads until the connection ends; true when it brought at least one frame.
  bool ReadMessages(int fd);
  void Queue(std::unique_ptr<Frame> frame);
  void Pause(std::chrono::milliseconds time) const;

  std::string mWanted;
  std::string mReceiverName;
  Waker mWaker;
  std::atomic<bool> mStop{false};
  std::atomic<int32_t> mConnections{0};
  std::thread mThread;

  std::mutex mMutex;
  std::condition_variable mArrived;
  std::deque<std::unique_ptr<Frame>> mQueue;
  std::map<const uint8_t*, std::unique_ptr<Frame>> mHandedOut;  // frames with data, by data pointer
  std::deque<std::unique_ptr<Frame>> mHandedOutEmpty;           // frames without data
};

}  // namespace osmivane::ndi_standin
