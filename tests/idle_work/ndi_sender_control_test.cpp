// The idle work's NDI sender step on the plug-in class: the sender runs
// exactly while "NDI" is on, "Bypass" is off and "Mode" is Send, publishes
// the host's track name, and takes the host's rate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/idle_work/ndi_transport_control.h"
#include "tests/support/channel_context.h"

namespace osmivane {
namespace {

using NdiSenderControl = osmivane::test::NdiTransportControl;

// One plug-in object walks all rows, so each row is also a transition from the row before. The
// fifth row starts the sender again after the fourth stopped it through "Mode", and the last moves
// "NDI" from 0.5 to 1 while the sender keeps running.
TEST_F(NdiSenderControl, RunsExactlyWhileNdiIsOnInSendModeAndNotBypassed) {
  struct Case {
    double ndi, bypass, mode;
    bool running;
  } cases[] = {
      {1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false},
      {0.5, 0.49, 0, true},  // switches count as on from 0.5
      {1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "NDI " << c.ndi << " Bypass " << c.bypass << " Mode " << c.mode);
    mPlugin->GetParam(kNdi)->Set(c.ndi);
    mPlugin->GetParam(kBypass)->Set(c.bypass);
    mPlugin->GetParam(kMode)->Set(c.mode);
    mPlugin->OnIdle();
    EXPECT_EQ(mPlugin->NdiSendTransport().IsRunning(), c.running);
    // The tap has to open and close in the same tick as the sender.
    EXPECT_EQ(mPlugin->NdiSendTap().IsEnabled(), c.running);
  }
}

TEST_F(NdiSenderControl, PublishesTheTrackNameAndFollowsARename) {
  mPlugin->GetParam(kNdi)->Set(1);
  mPlugin->GetParam(kMode)->Set(0);
  mPlugin->SetChannelContext(osmivane::test::Channel("Vocals", 2));
  mPlugin->OnIdle();
  EXPECT_EQ(mPlugin->NdiSendTransport().FeedName(), "Vocals");
  mPlugin->SetChannelContext(osmivane::test::Channel("Choir", 2));
  mPlugin->OnIdle();
  EXPECT_EQ(mPlugin->NdiSendTransport().FeedName(), "Choir");
  // FeedName() has the new name right after the tick, but SourceName() may follow later, so it is
  // polled for up to 500 x 10 ms = 5 s without another tick. "TEST" is the machine label set by
  // the fixture.
  for (int i = 0; i < 500 && mPlugin->NdiSendTransport().SourceName() != "TEST (Choir)"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(mPlugin->NdiSendTransport().SourceName(), "TEST (Choir)");
}

}  // namespace
}  // namespace osmivane

namespace osmivane {
namespace {

// Two instances in one process on tracks of the same name.
class TwoInstances : public osmivane::test::NdiTransportControl {
 protected:
  // One tick is enough to claim a feed name, so the order of Publish calls decides which instance
  // gets the plain name.
  void Publish(Osmivane& p, const std::string& track) {
    p.GetParam(kNdi)->Set(1);
    p.GetParam(kMode)->Set(0);
    p.SetChannelContext(osmivane::test::Channel(track, 2));
    p.OnIdle();
  }
  std::unique_ptr<Osmivane> mSecond = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  // The second instance has to go before the base class removes the registry folder and unsets the
  // variables; as a member it would otherwise outlive both.
  void TearDown() override {
    mSecond.reset();
    NdiTransportControl::TearDown();
  }
};

TEST_F(TwoInstances, TheSameTrackNameGivesUniqueFeedNamesAndFlagsTheClash) {
  Publish(*mPlugin, "Drums");
  Publish(*mSecond, "Drums");
  EXPECT_EQ(mPlugin->NdiSendTransport().FeedName(), "Drums");
  EXPECT_EQ(mSecond->NdiSendTransport().FeedName(), "Drums 2");
  // The first instance ticked before the second claimed "Drums", so it needs another tick to
  // notice the clash.
  mPlugin->OnIdle();
  EXPECT_TRUE(mPlugin->NdiNameClash());
  EXPECT_TRUE(mSecond->NdiNameClash());

  Publish(*mPlugin, "Bass");
  mSecond->OnIdle();
  EXPECT_EQ(mPlugin->NdiSendTransport().FeedName(), "Bass");
  EXPECT_EQ(mSecond->NdiSendTransport().FeedName(), "Drums 2") << "the second keeps its name";
  EXPECT_FALSE(mPlugin->NdiNameClash());
  EXPECT_FALSE(mSecond->NdiNameClash());
}

TEST_F(TwoInstances, StoppingOrDestroyingAnInstanceFreesItsName) {
  Publish(*mPlugin, "Drums");
  Publish(*mSecond, "Drums");
  mSecond->GetParam(kNdi)->Set(0);
  mSecond->OnIdle();
  EXPECT_FALSE(mSecond->NdiNameClash());
  mPlugin->OnIdle();
  EXPECT_FALSE(mPlugin->NdiNameClash());
  // Destroyed with "NDI" still on: the destructor alone has to give the name back.
  mPlugin.reset();
  Publish(*mSecond, "Drums");
  EXPECT_EQ(mSecond->NdiSendTransport().FeedName(), "Drums") << "the destroyed instance's entry is gone";
}

}  // namespace
}  // namespace osmivane
