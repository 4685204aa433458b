#pragma once
// Test helpers: an SRT peer on 127.0.0.1 made from plain libsrt calls (not
// the code under test) that sends a prepared transport stream, calling or
// listening; free UDP ports; waiting for a condition with a bound.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <srt/srt.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/mpegts/ts_reader.h"

namespace osmivane::test {

// A UDP port that nothing on 127.0.0.1 uses right now.
inline int FreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

// Polls `done` every 10 ms for at most `seconds`; gives its last answer.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Sends `packets` seven per message, looping, paced at `messagesPerSecond`,
// from its own thread until stopped or the connection breaks.
class SrtTestPeer {
 public:
  struct Options {
    std::string passphrase;
    std::string streamId;  // sent when calling
    int latencyMs = 120;
  };

  SrtTestPeer() { srt_startup(); }
  ~SrtTestPeer() {
    Stop();
    srt_cleanup();
  }

  // Calls 127.0.0.1:port (blocking connect, up to 3 s). False when refused.
  bool Call(int port, const Options& o) {
    mSocket = srt_create_socket();
    SetOptions(mSocket, o);
    if (!o.streamId.empty()) srt_setsockflag(mSocket, SRTO_STREAMID, o.streamId.data(), int(o.streamId.size()));
    const sockaddr_in a = Loopback(port);
    if (srt_connect(mSocket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == SRT_ERROR) {
      mRejectReason = srt_getrejectreason(mSocket);
      srt_close(mSocket);
      mSocket = SRT_INVALID_SOCK;
      return false;
    }
    return true;
  }

  // Listens on 127.0.0.1:port, or [::1]:port; the accept happens on the
  // sending thread.
  bool Listen(int port, const Options& o, bool ipv6 = false) {
    mListener = srt_create_socket();
    SetOptions(mListener, o);
    const sockaddr_in a = Loopback(port);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<uint16_t>(port));
    a6.sin6_addr = in6addr_loopback;
    const bool bound = ipv6 ? srt_bind(mListener, reinterpret_cast<const sockaddr*>(&a6), sizeof a6) != SRT_ERROR
                            : srt_bind(mListener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != SRT_ERROR;
    return bound && srt_listen(mListener, 1) != SRT_ERROR;
  }

  void Send(std::vector<Packet> packets, double messagesPerSecond) {
    mPackets = std::move(packets);
    mRunning = true;
    mThread = std::thread([this, messagesPerSecond] { Loop(messagesPerSecond); });
  }

  // Stops sending and keeps the connection (libsrt's keepalives hold it).
  void Pause() {
    mRunning = false;
    if (mThread.joinable()) mThread.join();
  }

  void Stop() {
    mRunning = false;
    if (mListener != SRT_INVALID_SOCK) srt_close(mListener);  // ends a waiting accept
    mListener = SRT_INVALID_SOCK;
    if (mThread.joinable()) mThread.join();
    if (mSocket != SRT_INVALID_SOCK) srt_close(mSocket);
    mSocket = SRT_INVALID_SOCK;
  }

  int RejectReason() const { return mRejectReason; }
  uint64_t MessagesSent() const { return mSent.load(); }

 private:
  static void SetOptions(SRTSOCKET s, const Options& o) {
    srt_setsockflag(s, SRTO_LATENCY, &o.latencyMs, sizeof o.latencyMs);
    if (!o.passphrase.empty()) srt_setsockflag(s, SRTO_PASSPHRASE, o.passphrase.data(), int(o.passphrase.size()));
  }

  void Loop(double rate) {
    if (mSocket == SRT_INVALID_SOCK) {
      sockaddr_storage peer{};
      int n = sizeof peer;
      mSocket = srt_accept(mListener, reinterpret_cast<sockaddr*>(&peer), &n);
      if (mSocket == SRT_INVALID_SOCK) return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> message;
    for (size_t i = 0; mRunning; i += 7) {
      message.clear();
      for (size_t k = 0; k < 7; ++k) {
        const Packet& p = mPackets[(i + k) % mPackets.size()];
        message.insert(message.end(), p.begin(), p.end());
      }
      if (srt_sendmsg(mSocket, reinterpret_cast<const char*>(message.data()), int(message.size()), -1, 0) ==
          SRT_ERROR) {
        return;
      }
      const uint64_t sent = ++mSent;
      std::this_thread::sleep_until(start + std::chrono::duration<double>(sent / rate));
    }
  }

  SRTSOCKET mSocket = SRT_INVALID_SOCK;
  SRTSOCKET mListener = SRT_INVALID_SOCK;
  int mRejectReason = 0;
  std::vector<Packet> mPackets;
  std::atomic<bool> mRunning{false};
  std::atomic<uint64_t> mSent{0};
  std::thread mThread;
};

}  // namespace osmivane::test
