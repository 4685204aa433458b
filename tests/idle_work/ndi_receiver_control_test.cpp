// The idle work's receiver step on the plug-in class: the NDI receiver runs
// exactly while Receive mode from NDI is on, not bypassed, with a source
// name, and a switch from Send mode starts it and stops the sender in one
// tick.
#include <gtest/gtest.h>

#include <string>

#include "tests/idle_work/ndi_transport_control.h"

namespace osmivane {
namespace {

using NdiReceiverControl = osmivane::test::NdiTransportControl;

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
    mPlugin->GetParam(kMode)->Set(c.mode);
    mPlugin->GetParam(kReceiveFrom)->Set(c.receiveFrom);
    mPlugin->GetParam(kBypass)->Set(c.bypass);
    ReceiveSettings settings = mPlugin->GetReceiveSettings();
    settings.ndiSourceName = c.source;
    mPlugin->SetReceiveSettings(settings);
    mPlugin->OnIdle();
    EXPECT_EQ(mPlugin->NdiReceiveTransport().Running(), c.running);
    if (!c.running) {
      EXPECT_EQ(mPlugin->NdiReceiveTransport().Status(), ndi::kNdiRecvIdle);
    }
  }
}

TEST_F(NdiReceiverControl, SwitchFromSendToReceiveStartsTheReceiverAndStopsTheSenderInOneTick) {
  ReceiveSettings settings = mPlugin->GetReceiveSettings();
  settings.ndiSourceName = "TEST (a)";
  mPlugin->SetReceiveSettings(settings);
  mPlugin->GetParam(kNdi)->Set(1);
  mPlugin->GetParam(kMode)->Set(0);
  mPlugin->OnIdle();
  ASSERT_TRUE(mPlugin->NdiSendTransport().IsRunning());
  EXPECT_FALSE(mPlugin->NdiReceiveTransport().Running());
  mPlugin->GetParam(kMode)->Set(1);
  mPlugin->OnIdle();
  EXPECT_FALSE(mPlugin->NdiSendTransport().IsRunning());
  EXPECT_TRUE(mPlugin->NdiReceiveTransport().Running());
}

}  // namespace
}  // namespace osmivane
