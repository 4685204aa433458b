// Each transport whose worker the system refuses to start shows its error
// and runs once a later start gets its thread; none aborts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  // Only the mode is set; the other settings keep their defaults, the host among them.
  srt::SrtSettings s;
  s.mode = srt::kSrtCaller;
  return s;
}

struct Receive {
  std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>();
  PlayoutState playout;
  ReceiveSource source;
};

// One transport as this test drives it.
struct Transport {
  const char* name;
  std::function<void()> start;
  std::function<void()> stop;
  std::function<bool()> running;
  std::function<int32_t()> status;
  std::function<std::string()> error;
  // A refused start does not look the same everywhere: the SRT receiver must report
  // kSrtRecvFailed, the other three a retrying status, so each row names its own value.
  int32_t refusedStatus;
  const char* refusedText;
  int32_t idleStatus;
};

// The expectations do not end the test on a failure, so one bad transport still lets the rest be
// checked, and t.name tells which row failed.
TEST(RefusedWorkerStart, EachTransportSaysSoAndStartsNextTime) {
  // The receivers hold raw pointers into r, so it is declared before them and thus destroyed after
  // them.
  Receive r;
  ndi::NdiSender ndiSender;
  srt::SrtSender srtSender;
  ndi::NdiReceiver ndiReceiver(r.ring.get(), &r.playout, &r.source);
  srt::SrtReceiver srtReceiver(r.ring.get(), &r.playout, &r.source);
  const Transport transports[] = {
      {"NDI sender", [&] { ndiSender.Start("Feed"); }, [&] { ndiSender.Stop(); },
       [&] { return ndiSender.IsRunning(); }, [&] { return int32_t{ndiSender.Status()}; },
       [&] { return ndiSender.Error(); }, ndi::kNdiSendRetrying, ndi::kNdiSenderThreadNotStarted, ndi::kNdiSendIdle},
      {"SRT sender", [&] { srtSender.Start(CallerWithoutHost()); }, [&] { srtSender.Stop(); },
       [&] { return srtSender.IsRunning(); }, [&] { return int32_t{srtSender.Status()}; },
       [&] { return srtSender.Error(); }, srt::kSrtSendRetrying, srt::kSrtSenderThreadNotStarted, srt::kSrtSendIdle},
      {"NDI receiver", [&] { ndiReceiver.Start("HOST (Feed)"); }, [&] { ndiReceiver.Stop(); },
       [&] { return ndiReceiver.Running(); }, [&] { return int32_t{ndiReceiver.Status()}; },
       [&] { return ndiReceiver.Error(); }, ndi::kNdiRecvRetrying, ndi::kNdiReceiverThreadNotStarted,
       ndi::kNdiRecvIdle},
      {"SRT receiver", [&] { srtReceiver.Start(CallerWithoutHost(), 1); }, [&] { srtReceiver.Stop(); },
       [&] { return srtReceiver.Running(); }, [&] { return int32_t{srtReceiver.Status()}; },
       [&] { return srtReceiver.Error(); }, srt::kSrtRecvFailed, srt::kSrtReceiverThreadNotStarted,
       srt::kSrtRecvIdle},
  };
  for (const Transport& t : transports) {
    {
      // The refusal lasts just for this inner block: the destructor puts the saved thread defaults
      // back before the checks and the second start run.
      ThreadsRefused refused;
      t.start();
    }
    EXPECT_FALSE(t.running()) << t.name;
    EXPECT_EQ(t.status(), t.refusedStatus) << t.name;
    EXPECT_EQ(t.error(), t.refusedText) << t.name;
    // There is no Stop between the two starts, because a refused start must leave the transport
    // ready to be started again as it is.
    t.start();
    EXPECT_TRUE(t.running()) << t.name << " starts once a thread is there";
    t.stop();
    // After the retry and a stop, the status must be idle, not the one the refusal left.
    EXPECT_EQ(t.status(), t.idleStatus) << t.name;
  }
}

}  // namespace
}  // namespace osmivane
