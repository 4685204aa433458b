// The process-wide NDI finder: sorted names, the settled flag, lease counting
// and the join on the last release, against the stand-in runtime in this
// process and against sources published by another process.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/ndi/standin_access.h"
#include "transport/ndi/ndi_finder.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

class NdiFinderTest : public test::StandinTest {
 protected:
  void TearDown() override {
    for (NdiSendInstance* sender : mSenders) test::Api().send_destroy(sender);
    test::StandinTest::TearDown();
  }
  void Publish(const char* name) {
    NdiSendSettings settings{name, nullptr, false, false};
    NdiSendInstance* sender = test::Api().send_create(&settings);
    ASSERT_NE(sender, nullptr) << name;
    mSenders.push_back(sender);
  }
  static bool Lists(const Names& names, bool settled) {
    return test::Eventually([&] {
      return NdiFinder::Instance().Sources() == names && NdiFinder::Instance().IsSettled() == settled;
    });
  }
  NdiRuntimeLease mRuntime;  // the table is used only under a lease, as the transports do
  std::vector<NdiSendInstance*> mSenders;
};

TEST_F(NdiFinderTest, WithNoSourcesIsEmptyAndUnsettledThenSettled) {
  NdiFinderLease lease;
  EXPECT_FALSE(NdiFinder::Instance().IsSettled());
  EXPECT_TRUE(Lists({}, true));
}

TEST_F(NdiFinderTest, SortsByBytesAndMatchesExactly) {
  Publish("b");
  Publish("a");
  Publish("ab");
  NdiFinderLease lease;
  EXPECT_TRUE(Lists({"TEST (a)", "TEST (ab)", "TEST (b)"}, true));
  EXPECT_TRUE(NdiFinder::Instance().Contains("TEST (a)"));
  EXPECT_FALSE(NdiFinder::Instance().Contains("TEST (A)"));
  EXPECT_FALSE(NdiFinder::Instance().Contains("TEST (a"));
}

TEST_F(NdiFinderTest, KeepsDuplicatesAndSkipsNullNames) {
  test::Control().setFaults("fake-source=x,fake-null,fake-source=x,fake-source=w");
  NdiFinderLease lease;
  EXPECT_TRUE(Lists({"w", "x", "x"}, true));
}

TEST_F(NdiFinderTest, FollowsSourcesThatComeAndGo) {
  NdiFinderLease lease;
  Publish("later");
  EXPECT_TRUE(Lists({"TEST (later)"}, true));
  test::Api().send_destroy(mSenders.back());
  mSenders.pop_back();
  EXPECT_TRUE(Lists({}, true));
}

TEST_F(NdiFinderTest, FinderThatCannotBeMadeIsEmptyAndSettled) {
  Publish("hidden");
  test::Control().setFaults("find-create-fail");
  NdiFinderLease lease;
  EXPECT_TRUE(Lists({}, true));
}

TEST_F(NdiFinderTest, LastReleaseEndsTheWorkerAndClears) {
  Publish("a");
  auto released = std::make_unique<NdiFinderLease>();
  ASSERT_TRUE(test::Eventually([] { return NdiFinder::Instance().Sources() == Names{"TEST (a)"}; }));
  released.reset();  // joins the worker
  EXPECT_TRUE(NdiFinder::Instance().Sources().empty());
  EXPECT_FALSE(NdiFinder::Instance().IsSettled());
}

TEST_F(NdiFinderTest, TwoLeasesEndOnlyWithTheSecondInEitherOrder) {
  Publish("a");
  for (bool firstGoesFirst : {true, false}) {
    auto first = std::make_unique<NdiFinderLease>();
    auto second = std::make_unique<NdiFinderLease>();
    ASSERT_TRUE(Lists({"TEST (a)"}, true));
    (firstGoesFirst ? first : second).reset();
    EXPECT_EQ(NdiFinder::Instance().Sources(), Names{"TEST (a)"});
    EXPECT_TRUE(NdiFinder::Instance().IsSettled());
    (firstGoesFirst ? second : first).reset();
    EXPECT_TRUE(NdiFinder::Instance().Sources().empty());
    EXPECT_FALSE(NdiFinder::Instance().IsSettled());
  }
}

// Another process publishes; this one's finder lists its sources sorted,
// settles, and drops a source whose process exits or dies.
TEST_F(NdiFinderTest, ListsSourcesOfAnotherProcess) {
  test::ChildProcess held({test::PeerPath(), "hold", "b", "a", "ab", "--seconds", "60"}, PeerEnv());
  ASSERT_TRUE(held.WaitForLine("ready", 10s)) << held.Output();
  test::ChildProcess tone({test::PeerPath(), "publish", "tone", "--seconds", "60"}, PeerEnv("OTHER"));
  ASSERT_TRUE(tone.WaitForLine("ready", 10s)) << tone.Output();

  NdiFinderLease lease;
  EXPECT_TRUE(Lists({"OTHER (tone)", "PEER (a)", "PEER (ab)", "PEER (b)"}, true));

  tone.Signal(SIGKILL);  // no clean-up: its entry is left unlocked
  EXPECT_EQ(tone.Wait(10s), 128 + SIGKILL);
  EXPECT_TRUE(Lists({"PEER (a)", "PEER (ab)", "PEER (b)"}, true));

  held.Signal(SIGTERM);  // clean exit: entries removed
  EXPECT_EQ(held.Wait(10s), 0);
  EXPECT_TRUE(Lists({}, true));
}

}  // namespace
}  // namespace osmivane::ndi
