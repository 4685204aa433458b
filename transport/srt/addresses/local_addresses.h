#pragma once
// This computer's IPv4 addresses for the listener's address row: listed from
// the system, ranked, cached for 3 seconds (the editor asks on every frame)
// and the address to show chosen from them.
//
// UI thread only: the cache has no lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/adapter_list.h"
#include "transport/srt/addresses/network_interface.h"

namespace osmivane::srt {

// The entries a peer can be told to call, in the system's order: addresses of
// adapters that are up, not loopback, not link-local (169.254.x.x). An
// adapter's addresses carry the default-route flag when its index is
// `defaultRouteIndex`.
std::vector<NetworkInterface> NetworkInterfacesFromAdapters(
    const std::vector<platform::Adapter>& adapters, std::optional<uint32_t> defaultRouteIndex);

// The system's list, unranked; empty on any failure. Asks the routing table
// which adapter would carry traffic to a fixed public address (nothing is
// sent) to mark the default route.
std::vector<NetworkInterface> ListNetworkInterfaces();

// The stored choice when it is in the list, else the first address, else "".
std::string ChooseListenAddress(const std::vector<NetworkInterface>& list, const std::string& stored);

// The ranked list, rebuilt on the first call and then on the first call more
// than 3 seconds after the last rebuild. An adapter that goes down in between
// still shows until then.
class LocalAddressCache {
 public:
  using Lister = std::function<std::vector<NetworkInterface>()>;
  using Clock = std::function<int64_t()>;  // steady time in nanoseconds

  static constexpr int64_t kLifetimeNs = 3'000'000'000;

  // The system's list and the steady clock.
  LocalAddressCache();
  LocalAddressCache(Lister lister, Clock clock);

  // A copy, so that a caller's list never changes under it when a later call
  // refreshes the cache.
  std::vector<NetworkInterface> Addresses();

 private:
  Lister mLister;
  Clock mClock;
  std::vector<NetworkInterface> mCache;
  std::optional<int64_t> mBuiltAt;  // none: never built
};

}  // namespace osmivane::srt
