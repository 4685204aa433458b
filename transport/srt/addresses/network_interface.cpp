#include "transport/srt/addresses/network_interface.h"

#include <algorithm>
#include <array>

namespace osmivane::srt {
namespace {

// Fragments of virtual adapters' names, lower case. The first 23 are the
// names other systems give them; the rest are this platform's usual ones
// (veth pairs, libvirt and container bridges, WireGuard, LXC, Podman).
constexpr std::array<std::string_view, 29> kVirtualFragments = {
    "vethernet", "wsl",       "hyper-v", "virtualbox", "vboxnet",   "vmware",
    "vmnet",     "vnic",      "parallels", "docker",   "bridge",    "utun",
    "tun",       "tap",       "ppp",     "ipsec",      "vpn",       "tailscale",
    "wireguard", "zerotier",  "awdl",    "llw",        "loopback",
    "veth",      "virbr",     "br-",     "wg",         "lxcbr",     "podman",
};

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// 172.16.0.0 to 172.31.255.255: the second octet, read as far as it has
// digits, lies in 16..31.
bool IsPrivate172(std::string_view address) {
  if (!StartsWith(address, "172.")) return false;
  int octet = 0;
  size_t i = 4;
  for (; i < address.size() && i < 7 && address[i] >= '0' && address[i] <= '9'; ++i) {
    octet = octet * 10 + (address[i] - '0');
  }
  return i > 4 && octet >= 16 && octet <= 31;
}

}  // namespace

bool IsVirtualInterfaceName(std::string_view name) {
  const std::string lower = LowerAscii(name);
  return std::any_of(kVirtualFragments.begin(), kVirtualFragments.end(),
                     [&](std::string_view fragment) { return lower.find(fragment) != std::string::npos; });
}

int32_t AddressRank(const NetworkInterface& entry) {
  if (IsVirtualInterfaceName(entry.adapterName)) return 3;
  if (entry.defaultRoute) return 0;
  const std::string_view address = entry.address;
  if (StartsWith(address, "10.") || StartsWith(address, "192.168.") || IsPrivate172(address)) return 1;
  return 2;
}

std::vector<NetworkInterface> RankNetworkInterfaces(std::vector<NetworkInterface> list) {
  std::stable_sort(list.begin(), list.end(), [](const NetworkInterface& a, const NetworkInterface& b) {
    return AddressRank(a) < AddressRank(b);
  });
  return list;
}

}  // namespace osmivane::srt
