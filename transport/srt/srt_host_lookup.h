#pragma once
// SrtHostLookup: turns the host to call into a socket address without ever
// holding up its thread. A numeric IPv4 or IPv6 address is taken as it is,
// with no lookup; a name is looked up as ResolvePeerAddress does (its IPv4
// address first, since listeners of this system and most senders listen on
// IPv4 while "localhost" and many names give an IPv6 address first; else its
// IPv6 address) on a short-lived thread of its own, and polled.
// A lookup still running when it is abandoned is left to finish on that
// thread, which then only drops its result, so a transport's Stop never waits
// on a slow name server. (The C library's getaddrinfo_a is not used: its
// threads are invisible to ThreadSanitizer.)
//
// One thread (the transport's worker) uses an object; the lookup thread
// shares only the result record, under its mutex.

#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "transport/srt/peer_address.h"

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
  struct Result;
  void Take(const PeerAddress& address);

  std::shared_ptr<Result> mResult;
  State mState = State::kIdle;
  sockaddr_storage mAddress{};
  socklen_t mAddressLength = 0;
};

}  // namespace osmivane::srt
