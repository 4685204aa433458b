// The system list and the ranking inside a network namespace this test makes:
// a veth pair whose one end stands for the physical adapter ("lan0") and whose
// other end keeps its virtual name. Needs root and `ip netns`; skipped
// otherwise. The namespace is deleted however the test ends.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "transport/srt/addresses/local_addresses.h"

namespace osmivane::srt {
namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class NamespaceRanking : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    if (!Shell("ip netns add " + name)) GTEST_SKIP() << "ip netns is not available";
    made = true;
    const bool ready = In("link add lan0 type veth peer name veth-osm0") && In("link set lo up") &&
                       In("link set lan0 up") && In("link set veth-osm0 up") &&
                       In("addr add 10.77.0.2/24 dev lan0") && In("addr add 192.168.77.1/24 dev veth-osm0") &&
                       In("addr add 169.254.3.4/16 dev veth-osm0");
    if (!ready) GTEST_SKIP() << "cannot make a veth pair";
  }

  void TearDown() override {
    if (made) Shell("ip netns del " + name);
  }

  bool In(const std::string& command) { return Shell("ip -n " + name + " " + command); }

  // Lists and ranks on a thread that has entered the namespace (a network
  // namespace belongs to a thread, so the test's own thread stays outside).
  std::vector<NetworkInterface> RankedInside() {
    std::vector<NetworkInterface> ranked;
    bool entered = false;
    std::thread([&] {
      const int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      entered = setns(fd, CLONE_NEWNET) == 0;
      close(fd);
      if (entered) ranked = RankNetworkInterfaces(ListNetworkInterfaces());
    }).join();
    EXPECT_TRUE(entered);
    return ranked;
  }

  const std::string name = "osmv-addr-" + std::to_string(getpid());
  bool made = false;
};

TEST_F(NamespaceRanking, TheDefaultRouteAdapterComesFirstAndTheVethAfter) {
  ASSERT_TRUE(In("route add default via 10.77.0.1 dev lan0"));
  EXPECT_EQ(RankedInside(), (std::vector<NetworkInterface>{{"10.77.0.2", "lan0", true},
                                                           {"192.168.77.1", "veth-osm0", false}}));
}

TEST_F(NamespaceRanking, AVirtualAdapterStaysBelowEvenWithTheDefaultRoute) {
  ASSERT_TRUE(In("route add default via 192.168.77.2 dev veth-osm0"));
  EXPECT_EQ(RankedInside(), (std::vector<NetworkInterface>{{"10.77.0.2", "lan0", false},
                                                           {"192.168.77.1", "veth-osm0", true}}));
}

TEST_F(NamespaceRanking, WithoutADefaultRouteNoEntryIsMarked) {
  EXPECT_EQ(RankedInside(), (std::vector<NetworkInterface>{{"10.77.0.2", "lan0", false},
                                                           {"192.168.77.1", "veth-osm0", false}}));
}

}  // namespace
}  // namespace osmivane::srt
