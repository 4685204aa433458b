/*
 * Pins down how a machine's own addresses are put in order of preference. A name test picks out
 * virtual adapters, a rank from 0 to 3 weighs adapter, route and address range, and the list is
 * sorted by that rank without reshuffling equals. Literal tables feed the functions directly, so
 * the results do not depend on the adapters of the machine running the tests.
 */
#include "transport/srt/addresses/network_interface.h"

#include <gtest/gtest.h>

namespace osmivane::srt {
namespace {

TEST(IsVirtualInterfaceName, MatchesFragmentsInAnyCaseAnywhereInTheName) {
  const char* virtualNames[] = {
      "vEthernet (WSL)", "VETHERNET", "VirtualBox Host-Only Network", "vboxnet0", "VMware Network Adapter VMnet8",
      "docker0", "Network Bridge", "utun3", "Local Area Connection (TAP-Windows)", "OpenVPN Data Channel",
      "Tailscale", "ZeroTier One", "my tunnel", "ppp0", "Loopback Pseudo-Interface 1",
      // this platform's usual names
      "veth3f2a1b", "virbr0", "br-5c1e8f0d", "wg0", "lxcbr0", "podman1",
  };
  for (const char* name : virtualNames) EXPECT_TRUE(IsVirtualInterfaceName(name)) << name;
  // "Ethernet" must stay physical although "vEthernet" counts as virtual, and an empty name is not
  // virtual either.
  const char* physicalNames[] = {"eth0", "enp3s0", "wlan0", "wlp2s0", "Ethernet", "Wi-Fi", "", "eno1"};
  for (const char* name : physicalNames) EXPECT_FALSE(IsVirtualInterfaceName(name)) << name;
}

// "wg" is too short to look for anywhere: a real adapter whose name merely
// holds it must not be ranked last.
TEST(IsVirtualInterfaceName, KnowsWireGuardByTheFormOfItsName) {
  // The match needs a digit behind "wg", or at the very start of the name also a dash or
  // underscore. "home-wg2" passes, "enxwg0a1b2c" has a letter in front, and "home-wg" has nothing
  // behind.
  struct Case {
    const char* name;
    bool virtualName;
  } cases[] = {
      {"wg0", true},         {"WG1", true},       {"wg-office", true}, {"wg_home", true},
      {"home-wg2", true},    {"site wg10", true}, {"enxwg0a1b2c", false}, {"enx00e04cwg", false},
      {"swg0", false},       {"Dawg", false},     {"home-wg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsVirtualInterfaceName(c.name), c.virtualName) << c.name;
}

TEST(AddressRank, DefaultRouteThenPrivateThenOtherAndVirtualLast) {
  struct Case {
    const char* address;
    const char* adapter;
    bool defaultRoute;
    int32_t rank;
  } cases[] = {
      {"203.0.113.5", "eth0", true, 0},      {"10.0.0.1", "eth0", true, 0},
      {"10.0.0.1", "eth0", false, 1},        {"192.168.1.1", "wlan0", false, 1},
      {"172.16.0.1", "eth1", false, 1},      {"172.31.255.1", "eth1", false, 1},
      {"172.15.0.1", "eth1", false, 2},      {"172.32.0.1", "eth1", false, 2},
      {"172.1.0.1", "eth1", false, 2},       {"203.0.113.5", "eth0", false, 2},
      {"192.169.0.1", "eth0", false, 2},     {"10.0.0.1", "vEthernet (Default)", true, 3},
      {"192.168.122.1", "virbr0", false, 3}, {"100.64.0.1", "tailscale0", false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddressRank({c.address, c.adapter, c.defaultRoute}), c.rank) << c.address << " " << c.adapter;
  }
}

TEST(RankNetworkInterfaces, SortsByRankAndKeepsTheSystemOrderWithinARank) {
  // The ranks here are 3, 2, 1, 0, 0, 3, 1, so docker0 must stay ahead of tun0 within rank 3.
  const std::vector<NetworkInterface> listed = {
      {"172.17.0.1", "docker0", false},   {"203.0.113.9", "eth1", false}, {"192.168.1.10", "wlan0", false},
      {"10.1.0.5", "eth0", true},         {"10.1.0.6", "eth0", true},     {"10.8.0.2", "tun0", true},
      {"192.168.50.2", "enp4s0", false},
  };
  const std::vector<NetworkInterface> expected = {
      {"10.1.0.5", "eth0", true},         {"10.1.0.6", "eth0", true},     {"192.168.1.10", "wlan0", false},
      {"192.168.50.2", "enp4s0", false},  {"203.0.113.9", "eth1", false}, {"172.17.0.1", "docker0", false},
      {"10.8.0.2", "tun0", true},
  };
  EXPECT_EQ(RankNetworkInterfaces(listed), expected);
}

}  // namespace
}  // namespace osmivane::srt
