/*
 * Turns the system's network adapters into the addresses a listener can show.
 * ListNetworkInterfaces gathers the adapters and the default route's index, and
 * NetworkInterfacesFromAdapters filters and flags them. LocalAddressCache ranks that list and
 * keeps it for a short time, and ChooseListenAddress picks one entry from whatever list its caller
 * passes.
 */
#include "transport/srt/addresses/local_addresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <string_view>

#include "platform/net/route_lookup.h"

namespace osmivane::srt {
namespace {

// Any stable public address serves as the route probe: only the routing table
// is consulted.
constexpr uint32_t kRouteProbe = (1u << 24) | (1u << 16) | (1u << 8) | 1u;  // 1.1.1.1

constexpr std::string_view kLinkLocalPrefix = "169.254.";

// The value is already in network byte order and is stored unswapped.
std::optional<std::string> FormatIpv4(uint32_t networkOrder) {
  in_addr address{};
  address.s_addr = networkOrder;
  char text[22] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::vector<NetworkInterface> NetworkInterfacesFromAdapters(
    const std::vector<platform::Adapter>& adapters, std::optional<uint32_t> defaultRouteIndex) {
  std::vector<NetworkInterface> list;
  for (const platform::Adapter& adapter : adapters) {
    if (!adapter.up || adapter.loopback) continue;
    // Without a known route index no entry is flagged; with one, an adapter holding two addresses
    // yields two flagged entries.
    const bool defaultRoute = defaultRouteIndex && *defaultRouteIndex == adapter.index;
    for (uint32_t ipv4 : adapter.ipv4) {
      std::optional<std::string> text = FormatIpv4(ipv4);
      if (!text || text->compare(0, kLinkLocalPrefix.size(), kLinkLocalPrefix) == 0) continue;
      list.push_back({std::move(*text), adapter.name, defaultRoute});
    }
  }
  return list;
}

std::vector<NetworkInterface> ListNetworkInterfaces() {
  const std::vector<platform::Adapter> adapters = platform::ListAdapters();
  if (adapters.empty()) return {};
  // The probe constant is built in host order, hence the conversion.
  return NetworkInterfacesFromAdapters(adapters, platform::RouteInterfaceIndex(htonl(kRouteProbe)));
}

// A stored address that has vanished from the list falls back to the first entry, so the list's
// order decides the default.
std::string ChooseListenAddress(const std::vector<NetworkInterface>& list, const std::string& stored) {
  for (const NetworkInterface& entry : list) {
    if (entry.address == stored) return entry.address;
  }
  return list.empty() ? std::string() : list.front().address;
}

LocalAddressCache::LocalAddressCache() : LocalAddressCache(ListNetworkInterfaces, SteadyNowNs) {}

LocalAddressCache::LocalAddressCache(Lister lister, Clock clock)
    : mLister(std::move(lister)), mClock(std::move(clock)) {}

std::vector<NetworkInterface> LocalAddressCache::Addresses() {
  const int64_t now = mClock();
  // The comparison is strict: a list exactly 3 s old is still served. An empty result is cached
  // like any other, so a failed listing is not repeated on each call.
  if (!mBuiltAt || now - *mBuiltAt > kLifetimeNs) {
    mCache = RankNetworkInterfaces(mLister());
    mBuiltAt = now;
  }
  return mCache;
}

}  // namespace osmivane::srt
