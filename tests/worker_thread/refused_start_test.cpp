// Each transport whose worker the system refuses to start shows its error
// and runs once a later start gets its thread; none aborts.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "engine/receive_source.h"
#include "tests/worker_thread/threads_refused.h"
#include "transport/ndi/ndi_receiver.h"
#include "transport/ndi/ndi_sender.h"
#include "transport/srt/srt_receiver.h"
#include "transport/srt/srt_sender.h"

namespace osmivane {
namespace {

// A caller without a host: the worker starts and waits for one, without
// touching the network.
srt::SrtSettings CallerWithoutHost() {
  srt::SrtSettings s;
  s.mode = srt::kSrtCaller;
  return s;
}

TEST(RefusedWorkerStart, NdiSenderSaysSoAndStartsNextTime) {
  ndi::NdiSender sender;
  {
    ThreadsRefused refused;
    sender.Start("Feed");
  }
  EXPECT_FALSE(sender.IsRunning());
  EXPECT_EQ(sender.Status(), ndi::kNdiSendRetrying);
  EXPECT_EQ(sender.Error(), ndi::kNdiSenderThreadNotStarted);
  sender.Start("Feed");
  EXPECT_TRUE(sender.IsRunning());
  sender.Stop();
  EXPECT_EQ(sender.Status(), ndi::kNdiSendIdle);
}

TEST(RefusedWorkerStart, SrtSenderSaysSoAndStartsNextTime) {
  srt::SrtSender sender;
  {
    ThreadsRefused refused;
    sender.Start(CallerWithoutHost());
  }
  EXPECT_FALSE(sender.IsRunning());
  EXPECT_EQ(sender.Status(), srt::kSrtSendRetrying);
  EXPECT_EQ(sender.Error(), srt::kSrtSenderThreadNotStarted);
  sender.Start(CallerWithoutHost());
  EXPECT_TRUE(sender.IsRunning());
  sender.Stop();
  EXPECT_EQ(sender.Status(), srt::kSrtSendIdle);
}

struct Receive {
  std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  ReceiveSource source;
};

TEST(RefusedWorkerStart, NdiReceiverSaysSoAndStartsNextTime) {
  Receive r;
  ndi::NdiReceiver receiver(r.ring.get(), &r.playout, &r.source);
  {
    ThreadsRefused refused;
    receiver.Start("HOST (Feed)");
  }
  EXPECT_FALSE(receiver.Running());
  EXPECT_EQ(receiver.Status(), ndi::kNdiRecvRetrying);
  EXPECT_EQ(receiver.Error(), ndi::kNdiReceiverThreadNotStarted);
  receiver.Start("HOST (Feed)");
  EXPECT_TRUE(receiver.Running());
  receiver.Stop();
  EXPECT_EQ(receiver.Status(), ndi::kNdiRecvIdle);
}

TEST(RefusedWorkerStart, SrtReceiverSaysSoAndStartsNextTime) {
  Receive r;
  srt::SrtReceiver receiver(r.ring.get(), &r.playout, &r.source);
  {
    ThreadsRefused refused;
    receiver.Start(CallerWithoutHost(), 1);
  }
  EXPECT_FALSE(receiver.Running());
  EXPECT_EQ(receiver.Status(), srt::kSrtRecvFailed);
  EXPECT_EQ(receiver.Error(), srt::kSrtReceiverThreadNotStarted);
  receiver.Start(CallerWithoutHost(), 1);
  EXPECT_TRUE(receiver.Running());
  receiver.Stop();
  EXPECT_EQ(receiver.Status(), srt::kSrtRecvIdle);
}

}  // namespace
}  // namespace osmivane
