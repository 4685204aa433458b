// The idle work's NDI sender step on the plug-in class: the sender runs
// exactly while "NDI" is on, "Bypass" is off and "Mode" is Send, publishes
// the host's track name, and takes the host's rate.
#include <gtest/gtest.h>

#include <thread>

#include "tests/idle_work/ndi_transport_control.h"
#include "tests/support/channel_context.h"

namespace osmivane {
namespace {

using NdiSenderControl = testing::NdiTransportControl;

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
    EXPECT_EQ(plugin_->NdiSendTap().IsEnabled(), c.running);
  }
}

TEST_F(NdiSenderControl, PublishesTheTrackNameAndFollowsARename) {
  plugin_->GetParam(kNdi)->Set(1);
  plugin_->GetParam(kMode)->Set(0);
  plugin_->SetChannelContext(testing::Channel("Vocals", 2));
  plugin_->OnIdle();
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Vocals");
  plugin_->SetChannelContext(testing::Channel("Choir", 2));
  plugin_->OnIdle();
  EXPECT_EQ(plugin_->NdiSendTransport().FeedName(), "Choir");
  for (int i = 0; i < 500 && plugin_->NdiSendTransport().SourceName() != "TEST (Choir)"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(plugin_->NdiSendTransport().SourceName(), "TEST (Choir)");
}

}  // namespace
}  // namespace osmivane
