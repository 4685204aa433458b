/*
 * Checks which of a machine's IPv4 addresses are offered to callers, how they are ordered, and
 * which one is chosen to listen on. Most tests feed made-up adapters or lists to the functions, so
 * their results do not depend on the machine. The cache tests replace both the system listing and
 * the clock. The last two tests query the real system and compare only what must hold on any
 * machine.
 */
#include "transport/srt/addresses/local_addresses.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/net/route_lookup.h"

namespace osmivane::srt {
namespace {

// Returns the address in network byte order, as inet_pton stores it; the adapter lists and the
// route lookup are given that form.
uint32_t Ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

platform::Adapter MakeAdapter(const char* name, uint32_t index, bool up, bool loopback,
                              std::vector<const char*> addresses) {
  platform::Adapter a{name, index, up, loopback, {}};
  for (const char* text : addresses) a.ipv4.push_back(Ip(text));
  return a;
}

TEST(NetworkInterfacesFromAdapters, KeepsCallableAddressesInSystemOrder) {
  // Loopback, the adapter that is down and the link-local addresses drop out, which removes wlan0
  // altogether. The 2 passed below is the index of eth0, so both of its remaining addresses carry
  // the default flag.
  const std::vector<platform::Adapter> adapters = {
      MakeAdapter("lo", 1, true, true, {"127.0.0.1"}),
      MakeAdapter("eth0", 2, true, false, {"192.168.1.20", "169.254.10.1", "192.168.1.21"}),
      MakeAdapter("eth1", 3, false, false, {"10.0.0.5"}),
      MakeAdapter("wlan0", 4, true, false, {"169.254.7.7"}),
      MakeAdapter("docker0", 5, true, false, {"172.17.0.1"}),
  };
  const std::vector<NetworkInterface> expected = {
      {"192.168.1.20", "eth0", true}, {"192.168.1.21", "eth0", true}, {"172.17.0.1", "docker0", false}};
  EXPECT_EQ(NetworkInterfacesFromAdapters(adapters, 2), expected);
}

TEST(NetworkInterfacesFromAdapters, WithoutARouteNoEntryCarriesTheDefaultFlag) {
  const std::vector<platform::Adapter> adapters = {MakeAdapter("eth0", 2, true, false, {"10.0.0.2"})};
  EXPECT_EQ(NetworkInterfacesFromAdapters(adapters, std::nullopt),
            (std::vector<NetworkInterface>{{"10.0.0.2", "eth0", false}}));
}

TEST(NetworkInterfacesFromAdapters, NoAdapterOrOnlyLoopbackGivesNothing) {
  EXPECT_TRUE(NetworkInterfacesFromAdapters({}, 1).empty());
  // The route index names the loopback adapter itself, and even then it is not listed.
  EXPECT_TRUE(NetworkInterfacesFromAdapters({MakeAdapter("lo", 1, true, true, {"127.0.0.1"})}, 1).empty());
  // An empty list gives an empty answer even when a choice is stored.
  EXPECT_EQ(ChooseListenAddress({}, "10.0.0.1"), "");
}

TEST(ChooseListenAddress, TheStoredChoiceWhenListedElseTheFirst) {
  const std::vector<NetworkInterface> list = {{"10.0.0.2", "eth0", true}, {"192.168.1.5", "wlan0", false}};
  EXPECT_EQ(ChooseListenAddress(list, "192.168.1.5"), "192.168.1.5");
  // The stored text merely begins with a listed address; only a full match counts, so the first
  // entry is taken.
  EXPECT_EQ(ChooseListenAddress(list, "192.168.1.50"), "10.0.0.2");
  EXPECT_EQ(ChooseListenAddress(list, ""), "10.0.0.2");
}

// A cache fed by a list the test changes and a clock the test moves.
struct CacheFixture {
  // The default-route entry comes second, so a list returned without ranking would fail the test.
  std::vector<NetworkInterface> system = {{"192.168.1.5", "wlan0", false}, {"10.0.0.2", "eth0", true}};
  int64_t now = 0;
  int listings = 0;
  // Both functions hold a pointer to this fixture, so it must not be copied or moved. The members
  // they read are declared first and so exist before the cache does.
  LocalAddressCache cache{[this] {
                            ++listings;
                            return system;
                          },
                          [this] { return now; }};
};

TEST(LocalAddressCache, TheFirstCallBuildsARankedList) {
  CacheFixture f;
  EXPECT_EQ(f.cache.Addresses(),
            (std::vector<NetworkInterface>{{"10.0.0.2", "eth0", true}, {"192.168.1.5", "wlan0", false}}));
  EXPECT_EQ(f.listings, 1);
}

TEST(LocalAddressCache, KeepsTheListForThreeSecondsThenRebuilds) {
  CacheFixture f;
  f.now = 5'000'000'000;
  const auto first = f.cache.Addresses();
  f.system.pop_back();  // an adapter went down
  // Exactly at the lifetime the old list still counts; one nanosecond more makes the next call
  // list again.
  f.now += LocalAddressCache::kLifetimeNs;
  EXPECT_EQ(f.cache.Addresses(), first);
  EXPECT_EQ(f.listings, 1);
  f.now += 1;
  EXPECT_EQ(f.cache.Addresses().size(), 1u);
  EXPECT_EQ(f.listings, 2);
}

TEST(LocalAddressCache, ACallersCopySurvivesARefresh) {
  CacheFixture f;
  // Held by value: a reference into the cache could change or dangle once the list is rebuilt.
  const std::vector<NetworkInterface> held = f.cache.Addresses();
  f.system = {{"203.0.113.1", "eth9", false}};
  f.now += LocalAddressCache::kLifetimeNs + 1;
  const auto refreshed = f.cache.Addresses();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].address, "10.0.0.2");
  EXPECT_EQ(refreshed[0].address, "203.0.113.1");
}

TEST(LocalAddressCache, ASystemWithoutAddressesGivesNoListenAddress) {
  CacheFixture f;
  f.system.clear();
  EXPECT_EQ(ChooseListenAddress(f.cache.Addresses(), ""), "");
}

// This machine's own list: only callable IPv4 addresses, in dotted form.
TEST(ListNetworkInterfaces, ListsThisMachinesCallableAddresses) {
  for (const NetworkInterface& entry : ListNetworkInterfaces()) {
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, entry.address.c_str(), &a), 1) << entry.address;
    // rfind with position 0 tests only the start of the text, so 0 means the address has this
    // prefix.
    EXPECT_NE(entry.address.rfind("127.", 0), 0u) << entry.address;
    EXPECT_NE(entry.address.rfind("169.254.", 0), 0u) << entry.address;
  }
}

// Returns everything the command prints, or an empty string if it cannot be started. The
// unique_ptr calls pclose on every way out.
std::string RunAndRead(const char* command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command, "r"), pclose);
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

// The netlink route query agrees with the system's own tool.
TEST(RouteInterfaceIndex, AgreesWithIpRouteGet) {
  const std::string route = RunAndRead("ip -o route get 1.1.1.1 2>/dev/null");
  const size_t dev = route.find(" dev ");
  const auto index = platform::RouteInterfaceIndex(Ip("1.1.1.1"));
  // No output means there is no route or no ip tool; the lookup is then expected to find nothing
  // as well.
  if (dev == std::string::npos) {
    EXPECT_FALSE(index.has_value());
    return;
  }
  // Skips the 5 characters of " dev " and reads up to the next space. In "x via y dev eth0 src z",
  // dev is 7, the name starts at 12 and the next space is at 16, so the length is 16 - 7 - 5 = 4.
  const std::string name = route.substr(dev + 5, route.find(' ', dev + 5) - dev - 5);
  ASSERT_TRUE(index.has_value());
  // if_indextoname needs room for IF_NAMESIZE characters, which includes the terminator.
  char text[IF_NAMESIZE] = {};
  ASSERT_NE(if_indextoname(*index, text), nullptr);
  EXPECT_EQ(name, text);
}

}  // namespace
}  // namespace osmivane::srt
