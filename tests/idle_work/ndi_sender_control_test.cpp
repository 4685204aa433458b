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

using NdiSenderControl = testing::NdiTransportControl;

// The rows run in order on one plug-in object, so each row also tests the transition from the row
// before it. The third row stops a sender that is off already, the fifth starts one after Receive
// mode had kept it stopped, and the last finds it running and must leave it so.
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
    plugin_->GetParam(kNdi)->Set(c.ndi);
    plugin_->GetParam(kBypass)->Set(c.bypass);
    plugin_->GetParam(kMode)->Set(c.mode);
    plugin_->OnIdle();
    EXPECT_EQ(plugin_->NdiSendTransport().IsRunning(), c.running);
    // The tap has to change in the same tick as the transport, so one OnIdle() is enough for both
    // checks.
    EXPECT_EQ(plugin_->NdiSendTap().IsEnabled(), c.running);
  }
}

TEST_F(NdiSenderControl, PublishesTheTrackNameAndFollowsARename) {
  plugin_->GetParam(kNdi)->Set(1);
  plugin_->GetParam(kMode)->Set(0);
  plugin_->SetChannelContext(testing::Channel("Vocals", 2));
  plugin_->OnIdle();
  // The feed name is read straight after the tick, with no wait, so OnIdle() must set it before it
  // returns.
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Vocals");
  plugin_->SetChannelContext(testing::Channel("Choir", 2));
  plugin_->OnIdle();
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Choir");
  // The source name may follow the rename later than the feed name, so it is polled for up to 500
  // x 10 ms = 5 s. "TEST" is the machine label that the fixture puts in the environment.
  for (int i = 0; i < 500 && plugin_->NdiSendTransport().SourceName() != "TEST (Choir)"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(plugin_->NdiSendTransport().SourceName(), "TEST (Choir)");
}

}  // namespace
}  // namespace osmivane

namespace osmivane {
namespace {

// Two instances in one process on tracks of the same name.
class TwoInstances : public testing::NdiTransportControl {
 protected:
  // Ends with a tick, so the order of the Publish() calls decides which instance gets the plain
  // name.
  void Publish(Osmivane& p, const std::string& track) {
    p.GetParam(kNdi)->Set(1);
    p.GetParam(kMode)->Set(0);
    p.SetChannelContext(testing::Channel(track, 2));
    p.OnIdle();
  }
  std::unique_ptr<Osmivane> second_ = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  void TearDown() override {
    // The second instance must go while the registry folder and its environment variables still
    // exist, because the base TearDown() removes them. Left to the fixture's destructor, it would
    // outlive both.
    second_.reset();
    NdiTransportControl::TearDown();
  }
};

TEST_F(TwoInstances, TheSameTrackNameGivesUniqueFeedNamesAndFlagsTheClash) {
  Publish(*plugin_, "Drums");
  Publish(*second_, "Drums");
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Drums");
  EXPECT_EQ(second_->NdiSendTransport().FeedName(), "Drums 2");
  // The first instance was alone at its own tick, so it needs another one to notice the clash. The
  // second sees it while publishing.
  plugin_->OnIdle();
  EXPECT_TRUE(plugin_->NdiNameClash());
  EXPECT_TRUE(second_->NdiNameClash());

  Publish(*plugin_, "Bass");
  // The second instance learns of the rename only in its own tick. That clears its flag, but a
  // running sender keeps "Drums 2" although "Drums" is now free.
  second_->OnIdle();
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Bass");
  EXPECT_EQ(second_->NdiSendTransport().FeedName(), "Drums 2") << "the second keeps its name";
  EXPECT_FALSE(plugin_->NdiNameClash());
  EXPECT_FALSE(second_->NdiNameClash());
}

TEST_F(TwoInstances, StoppingOrDestroyingAnInstanceFreesItsName) {
  Publish(*plugin_, "Drums");
  Publish(*second_, "Drums");
  second_->GetParam(kNdi)->Set(0);
  second_->OnIdle();
  EXPECT_FALSE(second_->NdiNameClash());
  plugin_->OnIdle();
  EXPECT_FALSE(plugin_->NdiNameClash());
  plugin_.reset();
  // The second instance was stopped above, so it picks a name afresh and gets "Drums", unlike a
  // running sender, which would keep its suffix.
  Publish(*second_, "Drums");
  EXPECT_EQ(second_->NdiSendTransport().FeedName(), "Drums") << "the destroyed instance's entry is gone";
}

}  // namespace
}  // namespace osmivane
