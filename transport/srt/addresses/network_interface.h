#pragma once
// NetworkInterface: one of this computer's IPv4 addresses, with the ranking
// that puts the address a peer is most likely to reach first. Pure functions
// on values: tested with fixture lists.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane::srt {

struct NetworkInterface {
  std::string address;      // dotted decimal IPv4
  std::string adapterName;  // UTF-8; empty when the adapter has none
  bool defaultRoute = false;  // the adapter carries the default IPv4 route

  bool operator==(const NetworkInterface&) const = default;
};

// Adapters of virtual machines, containers, bridges, tunnels and VPNs: their
// addresses are seldom what the other side can call. Any letter case; the
// name only has to contain one of the fragments.
bool IsVirtualInterfaceName(std::string_view name);

// 0 the default-route adapter, 1 a private address (10/8, 172.16/12,
// 192.168/16), 2 any other, 3 a virtual adapter (even with the default
// route). Smaller is better.
int32_t AddressRank(const NetworkInterface& entry);

// Stable sort by AddressRank: equal ranks keep the system's order.
std::vector<NetworkInterface> RankNetworkInterfaces(std::vector<NetworkInterface> list);

}  // namespace osmivane::srt
