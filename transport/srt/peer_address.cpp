/*
 * Turns a host and port into a socket address, trying numeric IPv4, then numeric IPv6, and only
 * then the system resolver, which can block. A failure with the lookup flag still false means the
 * port was out of range or the host empty.
 */
#include "transport/srt/peer_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace osmivane::srt {
bool NumericPeerAddress(const std::string& host, int portNumber, PeerAddress& out) {
  out = PeerAddress{};
  // The cast keeps 16 bits, so 65537 would become 1; ResolvePeerAddress checks the range before it
  // calls.
  const auto port = static_cast<uint16_t>(portNumber);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    std::memcpy(&out.address, &v4, sizeof v4);
    out.length = sizeof v4;
    return true;
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&out.address, &v6, sizeof v6);
    out.length = sizeof v6;
    return true;
  }
  return false;
}

bool ResolvePeerAddress(const std::string& host, int port, PeerAddress& out, bool& lookedUp) {
  lookedUp = false;
  out = PeerAddress{};
  if (port < 1 || port > 65535 || host.empty()) return false;
  if (NumericPeerAddress(host, port, out)) return true;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  // Set before the call, so that a failed lookup is reported as one too.
  lookedUp = true;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) return false;
  // The first IPv4 address when there is one, else the first IPv6 one.
  const addrinfo* chosen = nullptr;
  for (const addrinfo* a = list; a != nullptr && chosen == nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) chosen = a;
  }
  for (const addrinfo* a = list; a != nullptr && chosen == nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET6) chosen = a;
  }
  // The length is checked before the copy into the fixed-size address. The list is freed on either
  // outcome, but only after the copy, since the chosen entry lies inside it.
  const bool fits = chosen != nullptr && chosen->ai_addrlen <= sizeof out.address;
  if (fits) {
    std::memcpy(&out.address, chosen->ai_addr, chosen->ai_addrlen);
    out.length = static_cast<int>(chosen->ai_addrlen);
  }
  freeaddrinfo(list);
  return fits;
}

}  // namespace osmivane::srt
