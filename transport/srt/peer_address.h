#pragma once
// ResolvePeerAddress: the socket address a calling SRT transport connects to.
//
// A numeric IPv4 or IPv6 address is taken as it is, without a lookup. A name
// is looked up over both families and its first IPv4 address taken when it
// has one, else its first IPv6 address: every listener of this system (and
// many peers) binds IPv4 only, and on ordinary machines "localhost" resolves
// to ::1 first, which would leave the caller waiting for the connection
// time-out; a name with only an IPv6 address is still reached. A lookup may
// block (DNS): `lookedUp` tells the caller that it did one.
//
// Any thread; no state.

#include <sys/socket.h>

#include <string>

namespace osmivane::srt {

struct PeerAddress {
  sockaddr_storage address{};
  int length = 0;  // bytes of `address` in use
};

// A numeric IPv4 or IPv6 address with the port; false for anything else.
// Never blocks.
bool NumericPeerAddress(const std::string& host, int port, PeerAddress& out);

// False when the name does not resolve (or the port is outside 1..65535).
bool ResolvePeerAddress(const std::string& host, int port, PeerAddress& out, bool& lookedUp);

}  // namespace osmivane::srt
