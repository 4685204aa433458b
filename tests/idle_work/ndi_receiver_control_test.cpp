// The idle work's receiver step on the plug-in class: the NDI receiver runs
// exactly while Receive mode from NDI is on, not bypassed, with a source
// name, and a switch from Send mode starts it and stops the sender in one
// tick.
#include <gtest/gtest.h>

#include <string>

#include "tests/idle_work/ndi_transport_control.h"

namespace osmivane {
namespace {

using NdiReceiverControl = testing::NdiTransportControl;

TEST_F(NdiReceiverControl, RunsExactlyWhileReceivingFromNdiWithASourceName) {
  struct Case {
    double mode, receiveFrom, bypass;
    const char* source;
    bool running;
  } cases[] = {
      {1, 0, 0, "TEST (a)", true},  {1, 0, 1, "TEST (a)", false}, {1, 0, 0, "TEST (a)", true},
      {0, 0, 0, "TEST (a)", false}, {1, 1, 0, "TEST (a)", false}, {1, 0, 0, "", false},
      {1, 0, 0.49, "TEST (b)", true},  // switches count as on from 0.5
      {1, 0, 0, "TEST (c)", true},       // a new name reaches the running receiver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Mode " << c.mode << " Receive from " << c.receiveFrom << " Bypass "
                                      << c.bypass << " source \"" << c.source << "\"");
    plugin_->GetParam(kMode)->Set(c.mode);
    plugin_->GetParam(kReceiveFrom)->Set(c.receiveFrom);
    plugin_->GetParam(kBypass)->Set(c.bypass);
    ReceiveSettings settings = plugin_->GetReceiveSettings();
    settings.ndiSourceName = c.source;
    plugin_->SetReceiveSettings(settings);
    plugin_->OnIdle();
    EXPECT_EQ(plugin_->NdiReceiveTransport().Running(), c.running);
    if (!c.running) {
      EXPECT_EQ(plugin_->NdiReceiveTransport().Status(), ndi::kNdiRecvIdle);
    }
  }
}

TEST_F(NdiReceiverControl, SwitchFromSendToReceiveStartsTheReceiverAndStopsTheSenderInOneTick) {
  ReceiveSettings settings = plugin_->GetReceiveSettings();
  settings.ndiSourceName = "TEST (a)";
  plugin_->SetReceiveSettings(settings);
  plugin_->GetParam(kNdi)->Set(1);
  plugin_->GetParam(kMode)->Set(0);
  plugin_->OnIdle();
  ASSERT_TRUE(plugin_->NdiSendTransport().IsRunning());
  EXPECT_FALSE(plugin_->NdiReceiveTransport().Running());
  plugin_->GetParam(kMode)->Set(1);
  plugin_->OnIdle();
  EXPECT_FALSE(plugin_->NdiSendTransport().IsRunning());
  EXPECT_TRUE(plugin_->NdiReceiveTransport().Running());
}

}  // namespace
}  // namespace osmivane
