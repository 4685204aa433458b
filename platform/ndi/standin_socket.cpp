/*
 * Opens, connects and drives non-blocking TCP sockets on the loopback address, with blocking-style
 * calls that a deadline or a Waker can cut short. The transfer calls try the socket first and fall
 * back to WaitFor only when it would block; WaitFor polls the socket together with the waker's
 * eventfd. No wait here drains the waker, so a wake-up stays pending and ends later waits too
 * until Drain is called.
 */
#include "platform/ndi/standin_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace osmivane::ndi_standin {
namespace {

sockaddr_in LoopbackEndpoint(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(kLoopbackAddress);
  return address;
}

// Poll timeout in ms: -1 (no limit) without a deadline, 0 once it has passed. The cast truncates,
// so 1 is added to avoid waking early: 2.7 ms left gives 3. Long waits are capped, so 90 s gives
// 60000 and callers must loop and check the clock again.
int MsUntil(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60000 ? 60000 : int(left) + 1;
}

// Waits for events on fd; kOk when they came.
IoResult WaitFor(int fd, short events, std::optional<Clock::time_point> deadline, const Waker& waker) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {waker.Fd(), POLLIN, 0}};
    int timeout = MsUntil(deadline);
    int n = poll(fds, 2, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoResult::kError;
    }
    // Tested first, so a wake-up wins over a ready socket.
    if (fds[1].revents != 0) return IoResult::kWoken;
    // Also true for POLLERR and POLLHUP, which poll reports unasked; the caller's next socket call
    // finds out which.
    if (fds[0].revents != 0) return IoResult::kOk;
    if (deadline && Clock::now() >= *deadline) return IoResult::kTimeout;
  }
}

}  // namespace

void UniqueFd::Reset() {
  if (mFd >= 0) close(mFd);
  mFd = -1;
}

Waker::Waker() : mFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Waker::Wake() const {
  uint64_t one = 1;
  // A full counter refuses the write but is already readable, so the wake-up is not lost.
  [[maybe_unused]] ssize_t n = write(mFd.Get(), &one, sizeof one);
}

void Waker::Drain() const {
  uint64_t value = 0;
  // One read zeroes the counter, merging several wakes into one.
  [[maybe_unused]] ssize_t n = read(mFd.Get(), &value, sizeof value);
}

UniqueFd ListenOnLoopback(uint16_t& port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return {};
  sockaddr_in address = LoopbackEndpoint(0);
  if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (listen(fd.Get(), 16) != 0) return {};
  socklen_t length = sizeof address;
  // Binding to port 0 let the kernel choose, so the real port is read back here.
  if (getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  port = ntohs(address.sin_port);
  return fd;
}

UniqueFd ConnectToLoopback(uint16_t port, Clock::time_point deadline, const Waker& waker) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return {};
  sockaddr_in address = LoopbackEndpoint(port);
  if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return {};
    if (WaitFor(fd.Get(), POLLOUT, deadline, waker) != IoResult::kOk) return {};
    // Writable means only that the attempt ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return {};
  }
  return fd;
}

// On any result but kOk, bytes already read stay in data but their number is not reported.
IoResult ReadExact(int fd, void* data, size_t size, std::optional<Clock::time_point> deadline, const Waker& waker) {
  auto* at = static_cast<uint8_t*>(data);
  while (size > 0) {
    ssize_t n = read(fd, at, size);
    if (n > 0) {
      at += n;
      size -= size_t(n);
      continue;
    }
    if (n == 0) return IoResult::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kError;
    IoResult waited = WaitFor(fd, POLLIN, deadline, waker);
    if (waited != IoResult::kOk) return waited;
  }
  return IoResult::kOk;
}

IoResult WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline, const Waker& waker) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
    if (n > 0) {
      at += n;
      size -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::kError;
    IoResult waited = WaitFor(fd, POLLOUT, deadline, waker);
    if (waited != IoResult::kOk) return waited;
  }
  return IoResult::kOk;
}

bool SleepUntil(Clock::time_point deadline, const Waker& waker) {
  for (;;) {
    pollfd fds[1] = {{waker.Fd(), POLLIN, 0}};
    int n = poll(fds, 1, MsUntil(deadline));
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace osmivane::ndi_standin
