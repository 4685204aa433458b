#pragma once
// SrtHostLookup: turns the host to call into a socket address without ever
// holding up its thread. A numeric IPv4 or IPv6 address is taken as it is,
// with no lookup; a name is looked up for IPv4 only (listeners of this
// system, and most senders, listen on IPv4, while "localhost" and many names
// give an IPv6 address first) by the C library's asynchronous resolver, and
// polled. A lookup still running when it is abandoned is cancelled or left to
// finish on the library's own thread, so a transport's Stop never waits on a
// slow name server.
//
// One thread (the transport's worker) uses an object.

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>

namespace osmivane::srt {

class SrtHostLookup {
 public:
  enum class State { kIdle, kPending, kFound, kFailed };

  SrtHostLookup();
  ~SrtHostLookup();
  SrtHostLookup(const SrtHostLookup&) = delete;
  SrtHostLookup& operator=(const SrtHostLookup&) = delete;

  // Starts resolving host:port, abandoning any earlier lookup. A numeric
  // address is found at once.
  void Begin(const std::string& host, int port);
  // kPending while the resolver works; kFound with Address() set, or kFailed.
  State Poll();
  // Drops the lookup in progress without waiting for it; back to kIdle.
  void Abandon();

  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&mAddress); }
  socklen_t AddressLength() const { return mAddressLength; }

 private:
  struct Request;
  std::unique_ptr<Request> mRequest;
  State mState = State::kIdle;
  sockaddr_storage mAddress{};
  socklen_t mAddressLength = 0;
};

}  // namespace osmivane::srt
