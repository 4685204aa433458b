/*
 * Checks that numeric addresses resolve by the first poll, that a name prefers its IPv4 address,
 * and that a pending lookup can be dropped or replaced. The tests drive one lookup through Begin,
 * Poll and Abandon, and read the address only once the state is found.
 */
#include "transport/srt/srt_host_lookup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/srt_receiver/srt_peer.h"

namespace osmivane::srt {
namespace {

using State = SrtHostLookup::State;

// Gives up after 10 s; a lookup still pending then comes back as kPending, so the caller's
// comparison fails instead of hanging.
State Settle(SrtHostLookup& lookup) {
  osmivane::test::WaitFor([&] { return lookup.Poll() != State::kPending; }, 10);
  return lookup.Poll();
}

std::string AddressText(const SrtHostLookup& lookup) {
  char text[64] = {};
  const sockaddr* a = lookup.Address();
  if (a->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  } else if (a->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  }
  return text;
}

TEST(SrtHostLookup, NumericAddressesAtOnceNamesByTheirIpv4AddressFirst) {
  struct Case {
    const char* host;
    bool atOnce;
    State state;
    const char* address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, State::kFound, "127.0.0.1"},
      {"::1", true, State::kFound, "::1"},
      {"localhost", false, State::kFound, "127.0.0.1"},  // not ::1, which listeners here do not serve
      {"no..such..host", false, State::kFailed, ""},
      {"", false, State::kFailed, ""},
  };
  for (const Case& c : cases) {
    SrtHostLookup lookup;
    lookup.Begin(c.host, 9000);
    if (c.atOnce) {
      EXPECT_EQ(lookup.Poll(), c.state) << c.host;
    }
    EXPECT_EQ(Settle(lookup), c.state) << c.host;
    if (c.state == State::kFound) {
      EXPECT_EQ(AddressText(lookup), c.address) << c.host;
      // The port sits at the same offset in sockaddr_in and sockaddr_in6, so this cast reads it
      // for the ::1 row too.
      EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(lookup.Address())->sin_port), 9000) << c.host;
    }
  }
}

TEST(SrtHostLookup, AbandoningAPendingLookupReturnsAtOnceAndStartsOver) {
  SrtHostLookup lookup;
  lookup.Begin("localhost", 1);
  lookup.Abandon();
  EXPECT_EQ(lookup.Poll(), State::kIdle);
  lookup.Begin("localhost", 2);
  lookup.Begin("127.0.0.1", 3);  // a new lookup replaces the one under way
  EXPECT_EQ(lookup.Poll(), State::kFound);
}

}  // namespace
}  // namespace osmivane::srt
