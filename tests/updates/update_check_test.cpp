// The update check against a feed server on 127.0.0.1, with temporary data
// folders and a clock of the test's: the shared 600-second hold, what is
// published, the marker that switches every instance off, the environment's
// overrides, hostile feeds, and the worker's rounds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "services/files/atomic_file.h"
#include "services/files/whole_file.h"
#include "services/updates/update_check.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"

namespace quorvellan::updates {
namespace {

using osmivane::test::ServerConnection;
using osmivane::test::TempFolder;
using osmivane::test::TestHttpServer;

// Runs update checks against a local HTTP server and compares the requests that arrived, the cache
// file on disk and the state each check reports. The fixture points the environment at its own
// server and folder before a check is made, and keeps the worker waiting so that a test calls the
// rounds by hand. Checks made in one test share that folder, server and mNow, and so stand in for
// several plug-in instances. Time moves when a test adds to mNow, unless the test supplies its own
// clock. Tests that need the real worker shorten its delays and poll for the effects.
constexpr int64_t kStart = 1700000000;
// The other product's entry comes first and has the higher version, so a check that picked the
// wrong entry would publish 3.0.0 instead of 0.7.0.
const char* kGoodFeed = R"({"other":{"version":"3.0.0","page":"/other"},"osmivane":{"version":"0.7.0","page":"/download"}})";
const UpdateInfo kOffer{"0.7.0", "https://quorvellan.com/download"};

// A feed server whose answer the test can change between requests.
class FeedServer {
 public:
  FeedServer() : mServer([this](ServerConnection& c) { Answer(c); }) {}
  // Status and body change under one lock, so an answer never pairs the new status with the old
  // body.
  void Serve(int status, std::string body) {
    std::lock_guard lock(mMutex);
    mStatus = status;
    mBody = std::move(body);
  }
  std::string Url() const { return mServer.Url("/updates.json"); }
  // A running total that Serve does not reset, so tests compare it with the number of fetches
  // since the fixture was made.
  size_t Requests() const { return mServer.Requests().size(); }
  // Needs at least one recorded request, because back() on an empty container is undefined.
  std::string LastRequest() const { return mServer.Requests().back(); }

 private:
  // The length is taken from the body at hand, so an error status still comes with a complete
  // answer, and a refusal then rests on the status alone.
  void Answer(ServerConnection& connection) {
    std::lock_guard lock(mMutex);
    connection.Send("HTTP/1.1 " + std::to_string(mStatus) + " Status\r\nContent-Length: " +
                    std::to_string(mBody.size()) + "\r\nConnection: close\r\n\r\n" + mBody);
  }
  std::mutex mMutex;
  int mStatus = 200;
  std::string mBody = kGoodFeed;
  // Declared last because its handler uses the mutex, status and body: members are built in this
  // order and destroyed in reverse, so those three exist for as long as the server does.
  TestHttpServer mServer;
};

// Polls up to 1000 times, 10 ms apart, which gives about 10 s, then looks once more after the last
// sleep. A timeout is only returned as false, so the caller has to assert on it.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Environment variables belong to the whole process. SetUp sets all three again for each test,
// which is why a test may change or unset them without restoring them.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path Folder() would be relative, and the tests would write into the working
    // directory.
    ASSERT_FALSE(mFolder.Path().empty());
    // Whatever the config says, every check made here stays on this computer.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("QUORVELLAN_UPDATES_URL", mFeed.Url().c_str(), 1);
    ::setenv("QUORVELLAN_LICENCE_DIR", Folder().c_str(), 1);
  }

  std::filesystem::path Folder() const { return mFolder.Path() / "Quorvellan" / "Licences"; }

  // A check whose worker waits an hour, so the test runs the rounds itself.
  UpdateCheckConfig Config() {
    UpdateCheckConfig config;
    config.productKey = "osmivane";
    config.currentVersion = "0.6.3";
    // This folder and the feed address below are decoys that the environment has to override. If
    // it did not, the fixture's server would see no request and Folder() would hold no cache.
    config.folder = mFolder.Path() / "config-folder";
    config.feedUrl = "http://127.0.0.1:9/config-feed.json";
    // Reads mNow at each call, so adding to it also moves the time for checks made earlier. The
    // lambda holds the fixture's address, so a check must not outlive the fixture.
    config.clock = [this] { return mNow.load(); };
    config.timing.firstDelay = std::chrono::hours(1);
    return config;
  }
  std::shared_ptr<UpdateCheck> Make() { return UpdateCheck::Make(Config()); }
  // Check by itself fetches and rewrites the cache; Refresh comes second so that the state can
  // follow what is then on disk, including a cache that another instance wrote.
  static void Round(UpdateCheck& check) {
    check.Check();
    check.Refresh();
  }
  // A file that is missing or cannot be read gives a default cache, so a comparison with an
  // expected time fails cleanly instead of reading an empty optional.
  UpdateCache Cache() const {
    const auto text = osmivane::ReadWholeFile(Folder() / "updates.json", kUpdateCacheMaxBytes);
    return text ? ParseUpdateCache(*text) : UpdateCache{};
  }
  // The assertion leaves only this helper when it fails; the calling test goes on.
  void WriteCache(const std::string& text) { ASSERT_TRUE(osmivane::WriteFileAtomically(Folder() / "updates.json", text)); }

  TempFolder mFolder;
  FeedServer mFeed;
  // Atomic because a worker thread may read the clock while the test moves it.
  std::atomic<int64_t> mNow{kStart};
};

TEST_F(UpdateCheckTest, InstancesSharingAFolderFetchOncePerSixHundredSeconds) {
  auto a = Make();
  auto b = Make();
  auto c = Make();
  // All three were made before a cache existed. The first round fetches and records kStart; the
  // other two find an age of 0 s, do not fetch, and take the offer from the shared file.
  for (auto* check : {a.get(), b.get(), c.get()}) Round(*check);
  EXPECT_EQ(mFeed.Requests(), 1u);
  EXPECT_NE(mFeed.LastRequest().find("GET /updates.json "), std::string::npos);
  for (auto* check : {a.get(), b.get(), c.get()}) EXPECT_EQ(check->State().result, kOffer);
  EXPECT_EQ(Cache(), (UpdateCache{kStart, kGoodFeed}));

  // A new instance shows what the cache knows at once, without fetching.
  auto late = Make();
  EXPECT_EQ(late->State().result, kOffer);
  // At 599 s the hold still stands. One second later the age is exactly 600 and late fetches,
  // recording kStart + 600, so the round of a straight after it is held back and the total is 2,
  // not 3.
  mNow += 599;
  Round(*late);
  EXPECT_EQ(mFeed.Requests(), 1u);
  mNow += 1;
  Round(*late);
  Round(*a);
  EXPECT_EQ(mFeed.Requests(), 2u);
}

TEST_F(UpdateCheckTest, WhatTheCacheRecordsDecidesWhetherToFetch) {
  // Only a whole number between 0 and 599 seconds in the past holds a fetch back. The extreme
  // values also guard the arithmetic: kStart minus the lowest 64-bit number does not fit in
  // int64_t, so a plain subtraction would overflow.
  struct Case {
    std::string checkedAt;
    bool fetches;
  } cases[] = {
      {std::to_string(kStart - 599), false},
      {std::to_string(kStart), false},
      {std::to_string(kStart - 600), true},
      {std::to_string(kStart + 1), true},  // the clock was set back
      {std::to_string(kStart + 100000), true},
      {"1.5", true},
      {"\"1700000000\"", true},
      {"-9223372036854775808", true},
      {"9223372036854775807", true},
      {"1e300", true},
  };
  auto check = Make();
  size_t requests = 0;
  for (const Case& c : cases) {
    // The time is pasted in as raw text so that a case can be a fraction or a quoted string. Each
    // case overwrites the cache, which removes the hold that a fetch in the case before left
    // behind.
    WriteCache(R"({"version":1,"checked_at":)" + c.checkedAt + R"(,"feed":"{}"})" "\n");
    check->Check();
    requests += c.fetches ? 1 : 0;
    EXPECT_EQ(mFeed.Requests(), requests) << c.checkedAt;
    if (c.fetches) {
      EXPECT_EQ(Cache(), (UpdateCache{kStart, kGoodFeed})) << c.checkedAt;
    }
  }
}

TEST_F(UpdateCheckTest, AFailedFetchStillHoldsTheNextOneBack) {
  // The body is a good feed, so only the status can be the reason for refusing it.
  mFeed.Serve(500, kGoodFeed);
  auto check = Make();
  Round(*check);
  Round(*check);
  EXPECT_EQ(mFeed.Requests(), 1u);
  EXPECT_EQ(Cache(), (UpdateCache{kStart, ""}));
  EXPECT_FALSE(check->State().result);

  ::setenv("QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json", 1);  // nobody answers
  auto unreachable = Make();
  // The failure was recorded at kStart, so 600 s later a fetch is due again. It reaches nobody,
  // yet the attempt's time still moves on.
  mNow += 600;
  Round(*unreachable);
  EXPECT_EQ(Cache(), (UpdateCache{kStart + 600, ""}));
}

TEST_F(UpdateCheckTest, ANewerVersionIsPublishedOnceWithItsPageOnTheMakersSite) {
  auto check = Make();
  // CopyResultIfChanged compares this with the current counter and brings it up to date when it
  // returns true, so the same offer is not reported twice.
  int32_t seen = check->State().changeCounter;
  std::optional<UpdateInfo> shown;
  EXPECT_FALSE(check->CopyResultIfChanged(seen, shown));
  Round(*check);
  ASSERT_TRUE(check->CopyResultIfChanged(seen, shown));
  EXPECT_EQ(shown, kOffer);
  Round(*check);  // nothing new: the counter stays
  EXPECT_FALSE(check->CopyResultIfChanged(seen, shown));

  // The feed's own page is the only part of the address it chooses.
  mNow += 600;
  mFeed.Serve(200, R"({"osmivane":{"version":"0.8.0","page":"/products/osmivane#v0-8"}})");
  Round(*check);
  ASSERT_TRUE(check->CopyResultIfChanged(seen, shown));
  EXPECT_EQ(shown, (UpdateInfo{"0.8.0", "https://quorvellan.com/products/osmivane#v0-8"}));
}

TEST_F(UpdateCheckTest, TheMarkerSwitchesEveryInstanceOff) {
  auto a = Make();
  auto b = Make();
  Round(*a);
  const int32_t before = a->State().changeCounter;

  a->SetEnabled(false);
  EXPECT_EQ(osmivane::ReadWholeFile(Folder() / "updates-off"),
            "The Quorvellan plug-ins do not check for updates while this file is here.\n");
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_FALSE(a->State().result);
  // Switching off and losing the offer show up together, as a single step of the counter.
  EXPECT_EQ(a->State().changeCounter, before + 1);

  // Without this step the hold alone would explain the missing request; at 600 s only the marker
  // can.
  mNow += 600;
  Round(*b);  // the other instance sees the marker: no fetch, nothing shown
  EXPECT_EQ(mFeed.Requests(), 1u);
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_FALSE(b->State().result);
  EXPECT_EQ(Cache().checkedAt, kStart) << "a round with the marker present writes nothing";
  EXPECT_FALSE(Make()->IsEnabled()) << "a new instance starts off";

  // Switching on shows what the cache knows within the call, without a fetch.
  a->SetEnabled(true);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "updates-off"));
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_EQ(a->State().result, kOffer);
  EXPECT_EQ(a->State().changeCounter, before + 2);
  EXPECT_EQ(mFeed.Requests(), 1u);
}

TEST_F(UpdateCheckTest, TogglingRaisesTheCounterOncePerVisibleChange) {
  mFeed.Serve(200, R"({"osmivane":{"version":"0.6.3","page":"/download"}})");  // nothing newer
  auto check = Make();
  Round(*check);
  // Taken after the round, so anything the round changed is already counted. With no offer to show
  // or hide, only the on/off flag can change: off gives start + 1, the repeated off adds nothing,
  // and on gives start + 2.
  const int32_t start = check->State().changeCounter;
  check->SetEnabled(false);
  check->SetEnabled(false);
  EXPECT_EQ(check->State().changeCounter, start + 1);
  check->SetEnabled(true);
  EXPECT_EQ(check->State().changeCounter, start + 2);
  EXPECT_FALSE(check->State().result);
}

TEST_F(UpdateCheckTest, AMarkerOfAnyKindCounts) {
  // A directory rather than a file: what counts is that the name exists, not that its text can be
  // read.
  std::filesystem::create_directories(Folder() / "updates-off");
  auto check = Make();
  EXPECT_FALSE(check->IsEnabled());
  Round(*check);
  EXPECT_EQ(mFeed.Requests(), 0u);
}

TEST_F(UpdateCheckTest, TheEnvironmentReplacesFeedAndFolderWhenNotEmpty) {
  // Offers another version and page than the fixture's server, so the published page tells which
  // of the two was asked.
  FeedServer configured;
  configured.Serve(200, R"({"osmivane":{"version":"0.9.0","page":"/configured"}})");
  struct Case {
    const char* url;     // null: unset
    const char* folder;  // null: unset; "env": the fixture's folder
    bool fromEnvironmentServer;
    bool inEnvironmentFolder;
  } cases[] = {
      {"env", "env", true, true},
      {"", "env", false, true},
      {nullptr, "env", false, true},
      {"env", "", true, false},
      {"env", nullptr, true, false},
  };
  for (const Case& c : cases) {
    // The clock stays at kStart for all cases, so a cache left by the case before would hold this
    // fetch back and show the wrong server's offer.
    std::filesystem::remove_all(mFolder.Path());
    std::filesystem::create_directories(mFolder.Path());
    const std::string envUrl = mFeed.Url();
    if (!c.url) ::unsetenv("QUORVELLAN_UPDATES_URL");
    else ::setenv("QUORVELLAN_UPDATES_URL", std::string(c.url) == "env" ? envUrl.c_str() : c.url, 1);
    if (!c.folder) ::unsetenv("QUORVELLAN_LICENCE_DIR");
    else ::setenv("QUORVELLAN_LICENCE_DIR", std::string(c.folder) == "env" ? Folder().c_str() : c.folder, 1);
    UpdateCheckConfig config = Config();
    config.feedUrl = configured.Url();
    auto check = UpdateCheck::Make(std::move(config));
    Round(*check);
    const auto result = check->State().result;
    ASSERT_TRUE(result) << (c.url ? c.url : "unset") << " " << (c.folder ? c.folder : "unset");
    // Download addresses stay on the maker's site whichever feed answered.
    EXPECT_EQ(result->url, c.fromEnvironmentServer ? kOffer.url : "https://quorvellan.com/configured");
    const auto configFolder = mFolder.Path() / "config-folder";
    EXPECT_EQ(check->Config().folder, c.inEnvironmentFolder ? Folder() : configFolder);
    EXPECT_TRUE(std::filesystem::exists(check->Config().folder / "updates.json"));
  }
}

TEST_F(UpdateCheckTest, WithoutAFolderNothingIsKeptOrFetched) {
  ::unsetenv("QUORVELLAN_LICENCE_DIR");
  UpdateCheckConfig config = Config();
  config.folder.clear();
  auto check = UpdateCheck::Make(std::move(config));
  Round(*check);
  check->SetEnabled(false);
  EXPECT_EQ(mFeed.Requests(), 0u);
  // An empty folder joined with a file name gives a bare relative name, so a file written by
  // mistake would turn up in the working directory.
  EXPECT_FALSE(std::filesystem::exists("updates.json"));
  EXPECT_FALSE(std::filesystem::exists("updates-off"));
}

TEST_F(UpdateCheckTest, HostileFeedsPublishNothingAndBreakNothing) {
  const std::string deep = std::string(20, '[') + std::string(20, ']');
  // The entry in front is good, so only the size of the padding can keep it from being published.
  const std::string big = R"({"osmivane":{"version":"0.7.0","page":"/download"},"pad":")" + std::string(70000, 'x') + "\"}";
  struct Case {
    const char* what;
    int status;
    std::string body;
  } cases[] = {
      {"oversized", 200, big},
      {"not JSON", 200, "<html>0.7.0</html>"},
      {"truncated", 200, std::string(kGoodFeed).substr(0, 40)},
      {"an array", 200, R"([{"osmivane":{"version":"0.7.0","page":"/download"}}])"},
      {"nested too deep", 200, "{\"osmivane\":" + deep + "}"},
      {"version of the wrong type", 200, R"({"osmivane":{"version":7,"page":"/download"}})"},
      {"page of the wrong type", 200, R"({"osmivane":{"version":"0.7.0","page":{"path":"/d"}}})"},
      {"page on another host", 200, R"({"osmivane":{"version":"0.7.0","page":"//evil.example/x"}})"},
      {"page with a scheme", 200, R"({"osmivane":{"version":"0.7.0","page":"https://evil.example/"}})"},
      {"entry of the wrong type", 200, R"({"osmivane":["0.7.0","/download"]})"},
      {"control bytes", 200, std::string("{\"osmivane\":{\"version\":\"0.7.0\x01\",\"page\":\"/d\"}}")},
      {"not found", 404, kGoodFeed},
      {"redirect", 302, kGoodFeed},
  };
  for (const Case& c : cases) {
    // The case before ended with a good feed recorded at the present mNow. Left in place, it would
    // show an offer and also hold back the fetch of this case's feed.
    std::filesystem::remove_all(Folder());
    mFeed.Serve(c.status, c.body);
    auto check = Make();
    Round(*check);
    EXPECT_FALSE(check->State().result) << c.what;
    EXPECT_EQ(Cache().checkedAt, mNow.load()) << c.what << ": the cache stays readable and holds back";
    // Nothing is broken: the next good feed is published.
    mFeed.Serve(200, kGoodFeed);
    // The refused attempt was recorded too, so the good feed is not asked for until its 600 s are
    // over.
    mNow += 600;
    Round(*check);
    EXPECT_EQ(check->State().result, kOffer) << c.what;
  }
}

TEST_F(UpdateCheckTest, ARefusedFeedKeepsThePreviousOne) {
  auto check = Make();
  Round(*check);
  mFeed.Serve(200, "not json");
  mNow += 600;
  Round(*check);
  EXPECT_EQ(mFeed.Requests(), 2u);
  // The time moves on while the earlier text stays, so a bad answer neither withdraws the offer
  // nor lifts the hold.
  EXPECT_EQ(Cache(), (UpdateCache{kStart + 600, kGoodFeed}));
  EXPECT_EQ(check->State().result, kOffer);
}

TEST_F(UpdateCheckTest, AFeedThatFillsTheCeilingKeepsTheHold) {
  // The padding is escaped quotes of two bytes each. The cache keeps the feed as a JSON string,
  // where such a pair takes four bytes, so the cache text grows to nearly twice the feed's size.
  std::string feed = R"({"osmivane":{"version":"0.7.0","page":"/download"},"pad":")";
  while (feed.size() + 4 <= kFeedMaxBytes) feed += "\\\"";
  // The loop stops with two or three bytes to spare, so these two leave the feed at the ceiling or
  // one byte below it.
  feed += "\"}";
  mFeed.Serve(200, feed);
  auto a = Make();
  Round(*a);
  EXPECT_EQ(a->State().result, kOffer);
  // Made after the cache was written, so its offer comes from reading that file back. If the
  // escaped text were too long for the reader, b would show nothing and its round would fetch
  // again.
  auto b = Make();
  EXPECT_EQ(b->State().result, kOffer);
  Round(*b);
  EXPECT_EQ(mFeed.Requests(), 1u);
}

TEST_F(UpdateCheckTest, TheWorkerRunsRoundsUntilTheCheckIsDestroyed) {
  // Declared before the check because the clock lambda refers to it from the worker's thread.
  std::atomic<int64_t> rounds{0};
  UpdateCheckConfig config = Config();
  // Each round sees a clock 600 s later, so each one fetches.
  config.clock = [&] { return kStart + 600 * rounds.fetch_add(1); };
  config.allowed = [] { return true; };
  config.timing = {std::chrono::milliseconds(20), std::chrono::milliseconds(30), std::chrono::milliseconds(5),
                   std::chrono::milliseconds(50)};
  auto check = UpdateCheck::Make(std::move(config));
  EXPECT_TRUE(WaitUntil([&] { return mFeed.Requests() >= 3; }));
  // A second wait is needed because the server counts a request before the check has read and
  // published the answer.
  EXPECT_TRUE(WaitUntil([&] { return check->State().result == kOffer; }));
  check.reset();
  const size_t after = mFeed.Requests();
  // Longer than the four delays above added together (105 ms), so a worker still running would
  // have had time for another round.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(mFeed.Requests(), after) << "no round after destruction";
}

// A feed that sends one byte a second would hold a round for the client's
// whole bound (16 s); destroying the check abandons the fetch instead.
TEST_F(UpdateCheckTest, DestroyingTheCheckAbandonsAFetchFromADrippingFeed) {
  TestHttpServer drip([](ServerConnection& c) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(200, ' ');
    for (char byte : answer) {
      // Leaves at the first false from either call, so the handler need not sit through the more
      // than 200 s that the whole answer takes.
      if (!c.Send(std::string(1, byte)) || !c.Pause(std::chrono::seconds(1))) return;
    }
  });
  ::setenv("QUORVELLAN_UPDATES_URL", drip.Url("/updates.json").c_str(), 1);
  UpdateCheckConfig config = Config();
  config.httpGet = nullptr;  // the product's own fetch
  config.timing.firstDelay = std::chrono::milliseconds(0);
  config.timing.firstSpread = std::chrono::milliseconds(0);
  auto check = UpdateCheck::Make(std::move(config));
  ASSERT_TRUE(WaitUntil([&] { return drip.Requests().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a few bytes into the answer
  const auto start = std::chrono::steady_clock::now();
  check.reset();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 200.0);
  std::printf("the check's teardown during a dripping fetch took %.1f ms\n", ms);
  // The time is on disk although no answer was complete, so an instance closed in the middle of a
  // fetch still holds the others back.
  EXPECT_EQ(Cache().checkedAt, kStart) << "the round recorded its attempt before fetching";
}

TEST_F(UpdateCheckTest, ADisallowedRoundFetchesNothing) {
  UpdateCheckConfig config = Config();
  config.allowed = [] { return false; };
  auto check = UpdateCheck::Make(std::move(config));
  Round(*check);
  EXPECT_EQ(mFeed.Requests(), 0u);
  // No attempt is recorded either, so a round that is not allowed does not use up the shared 600 s
  // for an instance that is.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "updates.json"));
}

}  // namespace
}  // namespace quorvellan::updates
