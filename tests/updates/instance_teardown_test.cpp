// An instance of the real module torn down while its update check fetches
// from a feed that sends one byte a second: the host's thread does not wait
// for the network.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/module_instance.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"

namespace osmivane::test {
namespace {

using test::ServerConnection;
using test::TestHttpServer;
using Clock = std::chrono::steady_clock;

void DripFeed(ServerConnection& connection) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, ' ');
  for (char byte : answer) {
    if (!connection.Send(std::string(1, byte)) || !connection.Pause(std::chrono::seconds(1))) return;
  }
}

TEST(InstanceTeardown, NeverWaitsForTheUpdateFetch) {
  std::string error;
  ASSERT_NE(LoadedModule(&error), nullptr) << error;
  test::TempFolder folder;
  TestHttpServer server(DripFeed);
  ASSERT_TRUE(server.Listening());
  ::setenv("no_proxy", "127.0.0.1", 1);
  ::setenv("QUORVELLAN_UPDATES_URL", server.Url("/updates.json").c_str(), 1);
  ::setenv("QUORVELLAN_LICENCE_DIR", (folder.Path() / "licences").c_str(), 1);

  auto instance = std::make_unique<ModuleInstance>();
  ASSERT_TRUE(instance->Ok());
  // The first round comes 4 to 10 s after the instance is made.
  const auto end = Clock::now() + std::chrono::seconds(15);
  while (server.Requests().empty() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(server.Requests().size(), 1u) << "the update check never fetched";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a few bytes into the answer

  const auto start = Clock::now();
  instance.reset();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_LT(ms, 200.0);
  std::printf("instance teardown during a dripping update fetch took %.1f ms\n", ms);
}

}  // namespace
}  // namespace osmivane::test
