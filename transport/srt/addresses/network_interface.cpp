#include "transport/srt/addresses/network_interface.h"

#include <algorithm>
#include <array>

namespace osmivane::srt {
namespace {

// Fragments of virtual adapters' names, lower case. The first 23 are the
// names other systems give them; the rest are this platform's usual ones
// (veth pairs, libvirt and container bridges, LXC, Podman). WireGuard's "wg"
// is too short to match anywhere: see IsWireGuardName.
constexpr std::array<std::string_view, 28> kVirtualFragments = {
    "vethernet", "wsl",       "hyper-v", "virtualbox", "vboxnet",   "vmware",
    "vmnet",     "vnic",      "parallels", "docker",   "bridge",    "utun",
    "tun",       "tap",       "ppp",     "ipsec",      "vpn",       "tailscale",
    "wireguard", "zerotier",  "awdl",    "llw",        "loopback",
    "veth",      "virbr",     "br-",     "lxcbr",      "podman",
};

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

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

// WireGuard's names by their form, in lower case: a name that starts with
// "wg" ("wg0", "wg-office"), or a word "wg" followed by a digit ("home-wg1").
// "wg" inside another word (a USB adapter "enxwg…") is no WireGuard name.
bool IsWireGuardName(std::string_view lower) {
  if (StartsWith(lower, "wg")) return true;
  for (size_t at = lower.find("wg"); at != std::string_view::npos; at = lower.find("wg", at + 1)) {
    const bool startsWord = !IsAsciiAlnum(lower[at - 1]);
    const bool digitFollows = at + 2 < lower.size() && lower[at + 2] >= '0' && lower[at + 2] <= '9';
    if (startsWord && digitFollows) return true;
  }
  return false;
}

}  // namespace

bool IsVirtualInterfaceName(std::string_view name) {
  const std::string lower = LowerAscii(name);
  if (IsWireGuardName(lower)) return true;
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
