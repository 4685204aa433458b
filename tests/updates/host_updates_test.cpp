// The plug-in's update check seen through osmivane-host: the state it prints
// with its status lines, two hosts sharing one folder and one feed, and a
// feed that drips one byte a second while the host ends its run (the fetch
// is abandoned, not waited for).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/host_program.h"
#include "tests/support/test_server.h"

namespace osmivane::test {
namespace {

using test::ServerConnection;
using test::TestHttpServer;
using Clock = std::chrono::steady_clock;

const char* kFeed = R"({"osmivane":{"version":"0.7.0","page":"/download"}})";
const char* kOfferLine = "update check: 0.7.0 at https://quorvellan.com/download\n";

void ServeFeed(ServerConnection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(std::string(kFeed).size()) +
                  "\r\nConnection: close\r\n\r\n" + kFeed);
}

// Every byte of the answer a second apart: no single wait is long enough for
// the client's per-phase timeout, only its total bound ends the request.
void DripFeed(ServerConnection& connection) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, ' ');
  for (char byte : answer) {
    if (!connection.Send(std::string(1, byte)) || !connection.Pause(std::chrono::seconds(1))) return;
  }
}

class HostUpdates : public HostProgramTest {
 protected:
  std::filesystem::path Licences() const { return Path("licences"); }
  void UseFeed(const TestHttpServer& server) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("QUORVELLAN_UPDATES_URL", server.Url("/updates.json").c_str(), 1);
  }
  // `osmivane-host run` in the background after `delay` seconds, output to name.out.
  std::string Background(double delay, const std::vector<std::string>& args, const std::string& name) const {
    std::string command = "{ sleep " + std::to_string(delay) + "; timeout 120 " + Quote(OSMIVANE_HOST_PATH) +
                          " run " + Quote(OSMIVANE_BUNDLE_PATH);
    AppendQuoted(command, args);
    return command + " >" + Quote(Path(name + ".out")) + " 2>&1; } &";
  }
};

TEST_F(HostUpdates, StatusLinesShowTheStateAtOnce) {
  const std::vector<std::string> brief = {"--seconds", "0.1", "--status-every", "0.1"};
  HostResult r = Run(brief);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(r.Has("status 0.100 update check: none\n")) << r.out;

  // A feed another instance cached is shown without waiting for a round.
  std::filesystem::create_directories(Licences());
  std::ofstream(Licences() / "updates.json")
      << R"({"version":1,"checked_at":1,"feed":)" << R"("{\"osmivane\":{\"version\":\"0.7.0\",\"page\":\"/download\"}}")"
      << "}\n";
  r = Run(brief);
  EXPECT_TRUE(r.Has(std::string("status 0.100 ") + kOfferLine)) << r.out;

  std::ofstream(Licences() / "updates-off") << "off\n";
  r = Run(brief);
  EXPECT_TRUE(r.Has("status 0.100 update check: off\n")) << r.out;
}

TEST_F(HostUpdates, TwoHostsSharingAFolderFetchOnceAndBothShowTheOffer) {
  TestHttpServer server(ServeFeed);
  ASSERT_TRUE(server.Listening());
  UseFeed(server);
  // The first round comes 4 to 10 s after each plug-in is made; the second
  // host starts 7 s after the first, so its round always follows the first
  // one's fetch while both run.
  const std::string command = Background(0, {"--realtime", "--seconds", "12", "--status-every", "1"}, "first") +
                              Background(7, {"--realtime", "--seconds", "11", "--status-every", "1"}, "second") +
                              " wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(server.Requests().size(), 1u);
  for (const char* name : {"first.out", "second.out"}) {
    const std::string out = Slurp(Path(name));
    EXPECT_NE(out.find(kOfferLine), std::string::npos) << name << "\n" << out;
  }
}

TEST_F(HostUpdates, ADrippingFeedDoesNotHoldTheHostsEnd) {
  TestHttpServer server(DripFeed);
  ASSERT_TRUE(server.Listening());
  UseFeed(server);
  const auto start = Clock::now();
  // The run outlasts the latest first round (10 s), so the fetch is under way when the instance goes.
  const HostResult r = Run({"--realtime", "--seconds", "11", "--status-every", "1"});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(r.Has("update check: none\n")) << r.out;
  // The fetch is abandoned when the instance goes at 11 s; the drip itself
  // would last four minutes and the client's own bound 16 s. The margin is
  // the host's start and end on a loaded machine.
  EXPECT_LT(seconds, 11.0 + 4.0);
}

}  // namespace
}  // namespace osmivane::test
