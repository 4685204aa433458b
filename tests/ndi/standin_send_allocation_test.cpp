// The stand-in's send path allocates nothing after the first frame while its
// receivers keep up: every global allocation made on the sending thread
// inside send_send_audio_v3 is counted (the runtime, loaded beside this
// program, allocates through the program's operator new).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

#include "tests/ndi/standin_access.h"

namespace {
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (tCounting) ++tAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the pair above is malloc and free
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;

class StandinSendAllocation : public test::StandinTest {
 protected:
  NdiRuntimeLease mRuntime;
};

TEST_F(StandinSendAllocation, SendingAllocatesNothingAfterTheFirstFrame) {
  const NdiApi& api = test::Api();
  NdiSendSettings settings{"quiet", nullptr, false, false};
  NdiSendInstance* sender = api.send_create(&settings);
  ASSERT_NE(sender, nullptr);
  NdiRecvInstance* receivers[2];
  for (NdiRecvInstance*& r : receivers) {
    NdiRecvSettingsV3 recv{{"TEST (quiet)", nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly, false, "test"};
    r = api.recv_create_v3(&recv);
    ASSERT_NE(r, nullptr);
  }
  ASSERT_TRUE(test::Eventually([&] { return api.send_get_no_connections(sender, 0) == 2; }));
  std::atomic<bool> stop{false};
  std::atomic<int64_t> captured{0};
  std::vector<std::thread> readers;
  for (NdiRecvInstance* r : receivers)
    readers.emplace_back([&, r] {
      while (!stop.load()) {
        NdiAudioFrameV3 frame{};
        if (api.recv_capture_v3(r, nullptr, &frame, nullptr, 20) != kNdiFrameAudio) continue;
        captured.fetch_add(1);
        api.recv_free_audio_v3(r, &frame);
      }
    });

  // The send clock's block: 8 channels of 1920 floats, 480 frames of stereo used.
  std::vector<float> block(8 * 1920, 0.25f);
  NdiAudioFrameV3 frame{48000, 2, 480, kNdiTimecodeSynthesize, kNdiFourccFltp,
                        reinterpret_cast<uint8_t*>(block.data()), 1920 * 4, nullptr, 0};
  api.send_send_audio_v3(sender, &frame);  // the first frame may allocate
  int allocations = 0;
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(2ms);  // the sender's wake-up, faster than its 10 ms blocks
    tAllocations = 0;
    tCounting = true;
    api.send_send_audio_v3(sender, &frame);
    tCounting = false;
    allocations += tAllocations;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(test::Eventually([&] { return captured.load() >= 2 * 301; }));
  stop.store(true);
  for (std::thread& t : readers) t.join();
  for (NdiRecvInstance* r : receivers) api.recv_destroy(r);
  api.send_destroy(sender);
}

}  // namespace
}  // namespace osmivane::ndi
