#pragma once
// The adapters of this computer with their IPv4 addresses, in the order the
// system lists them. Allocates and queries the kernel: keep it out of drawing
// paths. Safe on any thread; the listing is of the calling thread's network
// namespace.

#include <cstdint>
#include <string>
#include <vector>

namespace osmivane::platform {

struct Adapter {
  std::string name;         // the interface name ("eth0"), without an address label
  uint32_t index = 0;       // interface index; 0 when the system gave none
  bool up = false;          // administratively up and running (carrier present)
  bool loopback = false;
  std::vector<uint32_t> ipv4;  // addresses in network byte order, in system order
};

// Empty on any failure.
std::vector<Adapter> ListAdapters();

}  // namespace osmivane::platform
