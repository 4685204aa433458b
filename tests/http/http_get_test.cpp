// One GET against a local server: what comes back for each kind of answer,
// what is refused before any connection, and that slow servers are cut off.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>

#include "platform/http/http_get.h"
#include "tests/support/test_server.h"

namespace quorvellan::platform {
namespace {

using osmivane::test::Reply;
using osmivane::test::Responder;
using osmivane::test::ServerConnection;
using osmivane::test::TestCertificate;
using osmivane::test::TestHttpServer;
using Clock = std::chrono::steady_clock;

constexpr int32_t kTimeout = 8;  // what the update check passes

// A server that answers the head and then nothing: the per-phase timeout ends it.
void Stall(ServerConnection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
  connection.Pause(std::chrono::seconds(30));
}

// A server that keeps the connection alive with a byte every 100 ms, faster
// than any per-phase timeout notices: only the total bound ends it.
void Drip(ServerConnection& connection) {
  if (!connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
  while (connection.Send("1\r\nx\r\n") && connection.Pause(std::chrono::milliseconds(100))) {
  }
}

// A body without a Content-Length, ended by closing, so only the client's own count can refuse it.
Responder CloseDelimited(size_t size) {
  return [size](ServerConnection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(size, 'c'));
  };
}

bool IsFailure(const HttpResult& result) { return result.status == 0 && result.body.empty(); }

// Certificates made once per suite: the server's own, one of a stranger
// authority, and one the client trusts but made for another host name.
class CertificateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("no_proxy", "127.0.0.1", 1);  // the client honours a proxy from the environment
    mFolder = std::filesystem::temp_directory_path() / ("osmivane-http-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    mMade = mServer.Make(mFolder, "server") && mStranger.Make(mFolder, "stranger") &&
            mOtherName.Make(mFolder, "other-name", "DNS:feed.invalid");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }
  void SetUp() override { ASSERT_TRUE(mMade) << "the openssl tool could not make a certificate"; }

  static HttpGetOptions Trust(const TestCertificate& authority) { return {authority.certificate.string()}; }

  static inline std::filesystem::path mFolder;
  static inline TestCertificate mServer;
  static inline TestCertificate mStranger;
  static inline TestCertificate mOtherName;
  static inline bool mMade = false;
};

// Every case runs over plain HTTP and over TLS.
class HttpGetTest : public CertificateTest, public ::testing::WithParamInterface<bool> {
 protected:
  const TestCertificate* Certificate() const { return GetParam() ? &mServer : nullptr; }
  HttpResult Get(const TestHttpServer& server, const std::string& path, int32_t timeout = kTimeout) {
    return HttpGet(server.Url(path), timeout, GetParam() ? Trust(mServer) : HttpGetOptions{});
  }
};

TEST_P(HttpGetTest, ReturnsStatusAndBodySendingOurHeaders) {
  TestHttpServer server(Reply(200, R"({"version":"1.2.0"})"), Certificate());
  ASSERT_TRUE(server.Listening());
  const HttpResult result = Get(server, "/feed/updates.json");
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, R"({"version":"1.2.0"})");

  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string head = server.Requests()[0];
  EXPECT_EQ(head.rfind("GET /feed/updates.json HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nUser-Agent: Quorvellan plug-in\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nAccept: application/json\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Cookie"), std::string::npos) << head;
}

TEST_P(HttpGetTest, PassesOtherStatusesThrough) {
  TestHttpServer server(Reply(404, "no such feed"), Certificate());
  EXPECT_EQ(Get(server, "/missing").status, 404);
  EXPECT_EQ(Get(server, "/missing").body, "no such feed");
}

TEST_P(HttpGetTest, DoesNotFollowRedirectsOrKeepCookies) {
  TestHttpServer server(Reply(302, "moved", "Location: /elsewhere\r\nSet-Cookie: id=1; Path=/\r\n"),
                        Certificate());
  const HttpResult result = Get(server, "/feed");
  EXPECT_EQ(result.status, 302);
  EXPECT_EQ(result.body, "moved");
  EXPECT_EQ(Get(server, "/feed").status, 302);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);  // one per call: the location was never fetched
  EXPECT_EQ(requests[1].find("Cookie"), std::string::npos) << requests[1];
}

TEST_P(HttpGetTest, RefusesABodyOverTheCeiling) {
  const struct {
    const char* name;
    Responder responder;
    bool whole;
  } cases[] = {
      {"announced 65536", Reply(200, std::string(kHttpBodyLimit, 'a')), true},
      {"announced 65537", Reply(200, std::string(kHttpBodyLimit + 1, 'a')), false},
      {"unannounced 65536", CloseDelimited(kHttpBodyLimit), true},
      {"unannounced 65537", CloseDelimited(kHttpBodyLimit + 1), false},
      {"unannounced 1 MiB", CloseDelimited(1 << 20), false},
  };
  for (const auto& c : cases) {
    TestHttpServer server(c.responder, Certificate());
    const HttpResult result = Get(server, "/feed");
    if (c.whole) {
      EXPECT_EQ(result.status, 200) << c.name;
      EXPECT_EQ(result.body.size(), kHttpBodyLimit) << c.name;
    } else {
      EXPECT_TRUE(IsFailure(result)) << c.name;
    }
  }
}

TEST_P(HttpGetTest, AnIncompleteResponseIsAFailure) {
  const struct {
    const char* name;
    Responder responder;
  } cases[] = {
      {"body cut short", [](ServerConnection& c) { c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"); }},
      {"no status line", [](ServerConnection& c) { c.Send("hello\r\n\r\n"); }},
      {"closed at once", [](ServerConnection&) {}},
  };
  for (const auto& c : cases) {
    TestHttpServer server(c.responder, Certificate());
    EXPECT_TRUE(IsFailure(Get(server, "/feed"))) << c.name;
  }
}

TEST_P(HttpGetTest, CutsOffSlowServersWithinTheTotalBound) {
  constexpr int32_t kShortTimeout = 1;
  // The client's whole request may take twice its timeout; the margin covers a loaded machine.
  const auto bound = std::chrono::seconds(2 * kShortTimeout + 3);
  for (const Responder& responder : {Responder(Stall), Responder(Drip)}) {
    TestHttpServer server(responder, Certificate());
    const auto start = Clock::now();
    EXPECT_TRUE(IsFailure(Get(server, "/feed", kShortTimeout)));
    EXPECT_LT(Clock::now() - start, bound);
  }
}

// Another thread's cancel flag ends a request that a dripping server keeps
// alive, within a few of the client's short polls.
TEST_P(HttpGetTest, ACancelledRequestEndsAtOnceAsAFailure) {
  TestHttpServer server(Drip, Certificate());
  std::atomic<bool> cancel{false};
  HttpGetOptions options = GetParam() ? Trust(mServer) : HttpGetOptions{};
  options.cancel = &cancel;
  Clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cancelledAt = Clock::now();
    cancel.store(true);
  });
  const HttpResult result = HttpGet(server.Url("/feed"), kTimeout, options);
  const auto returnedAt = Clock::now();
  canceller.join();
  EXPECT_TRUE(IsFailure(result));
  EXPECT_LT(returnedAt - cancelledAt, std::chrono::milliseconds(200));
  EXPECT_EQ(server.Requests().size(), 1u) << "the request was under way when it was cancelled";
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpGetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

TEST(HttpGetAddressTest, RefusesAnythingButHttpAndHttps) {
  TestHttpServer server(Reply(200, "served"));
  ASSERT_TRUE(server.Listening());
  const std::string hostAndPath = server.Url("/feed").substr(std::string("http://").size());
  const std::string refused[] = {
      "",
      hostAndPath,  // libcurl would guess http
      "file:///etc/hostname",
      "ftp://" + hostAndPath,
      "gopher://" + hostAndPath,
      "http//" + hostAndPath,
      "http://",
      "http:///feed",
      "http://" + std::string(256, 'h') + "/feed",
      "http://" + hostAndPath.substr(0, hostAndPath.find('/')) + "/" + std::string(2048, 'p'),
      std::string("http://127.0.0.1\0/feed", 22),
  };
  for (const auto& url : refused) EXPECT_TRUE(IsFailure(HttpGet(url, kTimeout))) << url;
  EXPECT_TRUE(server.Requests().empty());

  EXPECT_EQ(HttpGet("HTTP://" + hostAndPath, kTimeout).status, 200);  // schemes ignore case
}

using HttpGetTlsTest = CertificateTest;

TEST_F(HttpGetTlsTest, VerifiesTheServerCertificate) {
  TestHttpServer https(Reply(200, "secret"), &mServer);
  ASSERT_TRUE(https.Listening());
  EXPECT_EQ(HttpGet(https.Url("/feed"), kTimeout, Trust(mServer)).status, 200);
  EXPECT_TRUE(IsFailure(HttpGet(https.Url("/feed"), kTimeout)));  // the system's store does not know it
  EXPECT_TRUE(IsFailure(HttpGet(https.Url("/feed"), kTimeout, Trust(mStranger))));
}

TEST_F(HttpGetTlsTest, VerifiesTheHostName) {
  TestHttpServer https(Reply(200, "secret"), &mOtherName);
  ASSERT_TRUE(https.Listening());
  // Trusted like the server's own certificate, but made out to another name.
  EXPECT_TRUE(IsFailure(HttpGet(https.Url("/feed"), kTimeout, Trust(mOtherName))));
}

}  // namespace
}  // namespace quorvellan::platform
