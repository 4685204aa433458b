#pragma once
// Loopback TCP helpers of the stand-in runtime. Every bind and connect goes to
// 127.0.0.1 by the constant below: the runtime never reaches past this computer.

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace osmivane::ndi_standin {

inline constexpr in_addr_t kLoopbackAddress = INADDR_LOOPBACK;  // 127.0.0.1, host byte order

using Clock = std::chrono::steady_clock;

// An owned file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : mFd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : mFd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      mFd = other.Release();
    }
    return *this;
  }
  int Get() const { return mFd; }
  bool Valid() const { return mFd >= 0; }
  int Release() {
    int fd = mFd;
    mFd = -1;
    return fd;
  }
  void Reset();

 private:
  int mFd = -1;
};

// A wake-up channel for threads blocked in poll: an eventfd.
class Waker {
 public:
  Waker();
  int Fd() const { return mFd.Get(); }
  void Wake() const;
  void Drain() const;

 private:
  UniqueFd mFd;
};

enum class IoResult { kOk, kClosed, kTimeout, kWoken, kError };

// A non-blocking listening socket on 127.0.0.1 with an ephemeral port.
UniqueFd ListenOnLoopback(uint16_t& port);
// Connects to 127.0.0.1:port; gives up at the deadline or when woken.
UniqueFd ConnectToLoopback(uint16_t port, Clock::time_point deadline, const Waker& waker);
// Reads or writes exactly size bytes on a non-blocking socket; no deadline waits for ever.
IoResult ReadExact(int fd, void* data, size_t size, std::optional<Clock::time_point> deadline, const Waker& waker);
IoResult WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline, const Waker& waker);
// Sleeps until the deadline or until woken; true when woken.
bool SleepUntil(Clock::time_point deadline, const Waker& waker);

}  // namespace osmivane::ndi_standin
