#pragma once
// Which interface the routing table would send IPv4 traffic to a destination
// through: a netlink route query. Nothing is sent to the destination. Bounded:
// gives up after one second without an answer. Safe on any thread; asks the
// calling thread's network namespace.

#include <cstdint>
#include <optional>

namespace osmivane::platform {

// `destination` in network byte order. None when there is no route or the
// query failed.
std::optional<uint32_t> RouteInterfaceIndex(uint32_t destination);

}  // namespace osmivane::platform
