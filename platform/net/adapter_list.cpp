/*
 * Groups the system's flat list of interface addresses into one Adapter per interface. getifaddrs
 * gives one entry per address, so ListAdapters keeps the IPv4 entries and AdapterFor finds or
 * creates the adapter each belongs to. An interface without an IPv4 address therefore does not
 * appear.
 */
#include "platform/net/adapter_list.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace osmivane::platform {
namespace {

struct IfAddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// getifaddrs names a labelled secondary address "eth0:1"; the adapter is eth0.
std::string AdapterName(const char* label) {
  std::string name = label != nullptr ? label : "";
  if (const size_t colon = name.find(':'); colon != std::string::npos) name.resize(colon);
  return name;
}

// The reference lasts only until the next call, which may grow the vector and move its elements.
// Index and flags come from the first entry seen for the name.
Adapter& AdapterFor(std::vector<Adapter>& adapters, const ifaddrs& entry) {
  const std::string name = AdapterName(entry.ifa_name);
  auto found = std::find_if(adapters.begin(), adapters.end(),
                            [&](const Adapter& a) { return a.name == name; });
  if (found != adapters.end()) return *found;
  Adapter& adapter = adapters.emplace_back();
  adapter.name = name;
  adapter.index = if_nametoindex(name.c_str());
  adapter.up = (entry.ifa_flags & IFF_UP) != 0 && (entry.ifa_flags & IFF_RUNNING) != 0;
  adapter.loopback = (entry.ifa_flags & IFF_LOOPBACK) != 0;
  return adapter;
}

}  // namespace

std::vector<Adapter> ListAdapters() {
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) return {};
  const std::unique_ptr<ifaddrs, IfAddrsFree> list(raw);
  std::vector<Adapter> adapters;
  for (const ifaddrs* entry = raw; entry != nullptr; entry = entry->ifa_next) {
    // ifa_addr is null for an interface that has no address, so it is tested before the family is
    // read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address;
    std::memcpy(&address, entry->ifa_addr, sizeof address);
    AdapterFor(adapters, *entry).ipv4.push_back(address.sin_addr.s_addr);
  }
  return adapters;
}

}  // namespace osmivane::platform
