#pragma once
// Test helpers for the SRT sender: a free UDP port on 127.0.0.1, waiting for
// a condition with a deadline, and libsrt peers in the test process (a
// listening receiver and a calling receiver), each closing its sockets when
// it goes. The test process keeps libsrt started through an SrtStartupGuard.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <srt/srt.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "transport/srt/listen_gate.h"
#include "transport/srt/srt_settings.h"

namespace osmivane::srt::test {

using namespace std::chrono_literals;

// A UDP port nobody on 127.0.0.1 holds right now.
inline int FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Polls `done` every 5 ms until it holds or `timeout` passes.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A test receiver keeps every message, also one a slow machine delivers
// after its play time: the tests look at the first messages of a stream.
inline bool KeepLateMessages(SRTSOCKET s) {
  const bool drop = false;
  return srt_setsockflag(s, SRTO_TLPKTDROP, &drop, 1) == 0;
}

// Reads one message from a connected socket within `timeout`; empty when none came.
inline std::vector<uint8_t> ReceiveMessage(SRTSOCKET s, std::chrono::milliseconds timeout) {
  std::vector<uint8_t> buffer(1500);
  int n = -1;
  WaitFor([&] {
    n = srt_recvmsg(s, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()));
    return n > 0 || srt_getsockstate(s) >= SRTS_BROKEN;
  }, timeout);
  buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buffer;
}

// A receiver that listens on 127.0.0.1:port (non-blocking), optionally with
// a passphrase and a required stream id (checked by the program's own hook).
class PeerListener {
 public:
  // `deliverOnArrival`: messages are handed over as they arrive instead of
  // at their SRT latency (for timing what leaves the sender).
  PeerListener(int port, const std::string& passphrase = "", const std::string& streamId = "",
               bool deliverOnArrival = false) {
    SrtSettings s;
    s.mode = kSrtListener;
    s.passphrase = passphrase;
    mGate.requiredStreamId = streamId;
    mListen = srt_create_socket();
    const sockaddr_in a = Loopback(port);
    const bool tsbpd = !deliverOnArrival;
    ok = ApplySrtSocketOptions(mListen, s, 0) && srt_setsockflag(mListen, SRTO_TSBPDMODE, &tsbpd, 1) == 0 &&
         KeepLateMessages(mListen) && srt_listen_callback(mListen, AcceptSrtCaller, &mGate) == 0 &&
         srt_bind(mListen, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && srt_listen(mListen, 1) == 0;
  }
  ~PeerListener() {
    CloseClient();
    srt_close(mListen);
  }
  // Waits for a caller; true when one was accepted.
  bool Accept(std::chrono::milliseconds timeout) {
    return WaitFor([&] {
      sockaddr_storage peer;
      int n = sizeof peer;
      client = srt_accept(mListen, reinterpret_cast<sockaddr*>(&peer), &n);
      return client != SRT_INVALID_SOCK;
    }, timeout);
  }
  void CloseClient() {
    if (client != SRT_INVALID_SOCK) srt_close(client);
    client = SRT_INVALID_SOCK;
  }

  bool ok = false;
  SRTSOCKET client = SRT_INVALID_SOCK;

 private:
  ListenGate mGate;
  SRTSOCKET mListen = SRT_INVALID_SOCK;
};

// A receiver that calls 127.0.0.1:port and waits for the outcome.
class PeerCaller {
 public:
  explicit PeerCaller(int port, const std::string& streamId = "") {
    SrtSettings s;
    s.streamId = streamId;
    mSocket = srt_create_socket();
    const sockaddr_in a = Loopback(port);
    ApplySrtSocketOptions(mSocket, s, 0);
    KeepLateMessages(mSocket);
    srt_connect(mSocket, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    WaitFor([&] { return srt_getsockstate(mSocket) != SRTS_CONNECTING; }, 5s);
  }
  ~PeerCaller() { Close(); }
  bool Connected() const { return srt_getsockstate(mSocket) == SRTS_CONNECTED; }
  // The caller's own port, as the listener sees it.
  int LocalPort() const {
    sockaddr_storage a{};
    int n = sizeof a;
    srt_getsockname(mSocket, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  }
  SRTSOCKET Socket() const { return mSocket; }
  void Close() {
    if (mSocket != SRT_INVALID_SOCK) srt_close(mSocket);
    mSocket = SRT_INVALID_SOCK;
  }

 private:
  SRTSOCKET mSocket = SRT_INVALID_SOCK;
};

}  // namespace osmivane::srt::test
