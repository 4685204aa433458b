// The NDI sender against the stand-in runtime in this process: the feed name
// and its numbered forms, retries, renames, restarts, the rate the frames
// carry, receiver counts and the dropout reset. A feeder thread plays the
// audio thread, writing 10 ms blocks into the send tap in real time.
#include "transport/ndi/ndi_sender.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/ndi/standin_access.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;

// Writes a constant level on every channel into the tap, 10 ms per block, at
// `rate`; with `stallEvery`, it stops for 80 ms that often (an empty ring the
// clock counts as a dropout when the writer comes back).
class Feeder {
 public:
  // The tap is captured by reference, so it must outlive the feeder. In the tests the feeder is a
  // local and the tap belongs to mSender, which TearDown resets after the test body has joined the
  // thread.
  Feeder(SendTap& tap, float level, int channels = 2, double rate = 48000, std::chrono::milliseconds stallEvery = 0ms)
      : mThread([=, this, &tap] { Run(tap, level, channels, rate, stallEvery); }) {}
  ~Feeder() {
    // The loop looks at the flag once per block, so the join waits for the current sleep to end,
    // up to about 90 ms during a stall.
    mStop.store(true);
    mThread.join();
  }

 private:
  void Run(SendTap& tap, float level, int channels, double rate, std::chrono::milliseconds stallEvery) {
    // 10 ms of audio: 480 frames at 48000, 441 at 44100.
    const int frames = static_cast<int>(rate / 100);
    std::vector<std::vector<double>> data(static_cast<size_t>(channels), std::vector<double>(frames, level));
    // These pointers stay valid because data is not resized after this.
    std::vector<const double*> inputs;
    for (auto& channel : data) inputs.push_back(channel.data());
    auto next = std::chrono::steady_clock::now();
    auto nextStall = next + stallEvery;
    while (!mStop.load()) {
      tap.Write(inputs.data(), channels, frames, 1.0f);
      // The deadline moves on from the previous deadline, not from the current time, so a late
      // wake-up does not slow the average rate.
      next += 10ms;
      // Zero means no stalls; without the first test, every block would stall. With 300 ms, the
      // block that brings next to 300 ms moves it to 380 and nextStall to 680, leaving 90 ms
      // between two writes.
      if (stallEvery > 0ms && next >= nextStall) {
        next += 80ms;
        nextStall = next + stallEvery;
      }
      std::this_thread::sleep_until(next);
    }
  }
  std::atomic<bool> mStop{false};
  // Declared after mStop so that the flag is initialised before the thread starts reading it.
  std::thread mThread;
};

class NdiSenderTest : public test::StandinTest {
 protected:
  void TearDown() override {
    // The sender goes first, then the instances the test made itself, all while mRuntime still
    // holds its lease.
    mSender.reset();
    for (NdiRecvInstance* r : mReceivers) test::Api().recv_destroy(r);
    for (NdiSendInstance* s : mHeld) test::Api().send_destroy(s);
    test::StandinTest::TearDown();
  }
  // Publishes a name directly through the runtime, as another program would.
  NdiSendInstance* Hold(const std::string& name) {
    NdiSendSettings settings{name.c_str(), nullptr, false, false};
    NdiSendInstance* s = test::Api().send_create(&settings);
    // A refused name gives null, which is returned but not recorded, so TearDown destroys only
    // real instances.
    if (s != nullptr) mHeld.push_back(s);
    return s;
  }
  void Release(NdiSendInstance* s) {
    // The instance must still be in mHeld, since erasing end() is undefined. Removing it here
    // keeps TearDown from destroying it a second time.
    mHeld.erase(std::find(mHeld.begin(), mHeld.end(), s));
    test::Api().send_destroy(s);
  }
  bool NameIsFree(const std::string& name) {
    // Finds out by taking the name for a moment and giving it back.
    NdiSendInstance* s = Hold(name);
    if (s == nullptr) return false;
    Release(s);
    return true;
  }
  NdiRecvInstance* Receive(const std::string& fullName) {
    NdiRecvSettingsV3 settings{{fullName.c_str(), nullptr}, kNdiColorFormatFastest, kNdiBandwidthAudioOnly, false,
                               "test"};
    NdiRecvInstance* r = test::Api().recv_create_v3(&settings);
    mReceivers.push_back(r);
    return r;
  }
  // Captures frames until one satisfies `wanted`; false after a few seconds.
  template <typename Wanted>
  static bool CaptureUntil(NdiRecvInstance* r, Wanted wanted) {
    // Each try waits at most 50 ms, so silence ends after about 10 s; arriving frames use up tries
    // too, and 200 frames of 10 ms last only 2 s.
    for (int i = 0; i < 200; ++i) {
      NdiAudioFrameV3 frame{};
      if (test::Api().recv_capture_v3(r, nullptr, &frame, nullptr, 50) != kNdiFrameAudio) continue;
      // The samples belong to the runtime until the frame is freed, so the result is kept first
      // and the frame is freed whether it matched or not.
      const bool done = wanted(frame);
      test::Api().recv_free_audio_v3(r, &frame);
      if (done) return true;
    }
    return false;
  }
  bool Sending(const std::string& networkName) {
    // The status alone could not tell the old source from the new one after a rename.
    return test::Eventually(
        [&] { return mSender->Status() == kNdiSendSending && mSender->SourceName() == networkName; });
  }
  static float Sample(const NdiAudioFrameV3& frame, int channel, int i) {
    // Channels lie one after another and the stride is in bytes, so it is added before the cast.
    // With 480 packed floats the stride is 1920, and channel 1 starts at byte 1920.
    return reinterpret_cast<const float*>(frame.data + channel * frame.channelStrideBytes)[i];
  }

  // Declared first and so destroyed last, after mSender.
  NdiRuntimeLease mRuntime;
  std::vector<NdiSendInstance*> mHeld;
  std::vector<NdiRecvInstance*> mReceivers;
  std::unique_ptr<NdiSender> mSender = std::make_unique<NdiSender>();
};

TEST_F(NdiSenderTest, PublishesTheTrackUnderItsFeedNameUntilStopped) {
  EXPECT_EQ(mSender->Status(), kNdiSendIdle);
  mSender->Start("Drums");
  Feeder feeder(mSender->Tap(), 0.25f);
  ASSERT_TRUE(Sending("TEST (Drums)"));
  EXPECT_FALSE(mSender->NameNumbered());
  EXPECT_EQ(mSender->FeedName(), "Drums");
  EXPECT_EQ(mSender->Error(), "");

  NdiRecvInstance* r = Receive("TEST (Drums)");
  EXPECT_TRUE(test::Eventually([&] { return mSender->Receivers() == 1; }));
  // The format is checked on each captured frame, the silent ones included; only the level decides
  // when to stop. 0.25 is exact in binary, so comparing with == is sound.
  EXPECT_TRUE(CaptureUntil(r, [](const NdiAudioFrameV3& f) {
    EXPECT_EQ(f.sampleRate, 48000);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samples, 480);
    EXPECT_EQ(f.fourcc, kNdiFourccFltp);
    return Sample(f, 0, 0) == 0.25f && Sample(f, 1, 479) == 0.25f;  // past the prefill's silence
  }));
  EXPECT_EQ(mSender->Dropouts(), 0);

  mSender->Stop();
  EXPECT_EQ(mSender->Status(), kNdiSendIdle);
  EXPECT_EQ(mSender->Receivers(), 0);
  EXPECT_EQ(mSender->SourceName(), "");
  // The feeder is still writing at this point, so the tap has to be off by the sender's doing.
  EXPECT_FALSE(mSender->Tap().IsEnabled());
  EXPECT_TRUE(NameIsFree("Drums"));
}

TEST_F(NdiSenderTest, NameTakenOnThisComputerGetsTheFirstFreeNumber) {
  ASSERT_NE(Hold("Drums"), nullptr);
  ASSERT_NE(Hold("Drums 2"), nullptr);
  mSender->Start("Drums");
  ASSERT_TRUE(Sending("TEST (Drums 3)"));
  EXPECT_TRUE(mSender->NameNumbered());
  EXPECT_EQ(mSender->FeedName(), "Drums");
}

TEST_F(NdiSenderTest, NineRefusedNamesRetryEveryTwoSecondsUntilOneIsFree) {
  std::vector<NdiSendInstance*> names;
  for (const char* name : {"Bass", "Bass 2", "Bass 3", "Bass 4", "Bass 5", "Bass 6", "Bass 7", "Bass 8", "Bass 9"})
    names.push_back(Hold(name));
  mSender->Start("Bass");
  ASSERT_TRUE(test::Eventually([&] { return mSender->Status() == kNdiSendRetrying; }));
  EXPECT_EQ(mSender->Error(), "The NDI source could not be created. Trying again.");
  EXPECT_EQ(mSender->SourceName(), "");
  // Index 4 is "Bass 5", the only free name at the next retry.
  Release(names[4]);
  ASSERT_TRUE(Sending("TEST (Bass 5)"));
  EXPECT_TRUE(mSender->NameNumbered());
  EXPECT_EQ(mSender->Error(), "");
}

TEST_F(NdiSenderTest, RenamingWhileSendingReplacesTheSource) {
  mSender->Start("Old");
  ASSERT_TRUE(Sending("TEST (Old)"));
  // No Stop in between: Start alone has to replace the running source.
  mSender->Start("New");
  ASSERT_TRUE(Sending("TEST (New)"));
  EXPECT_TRUE(NameIsFree("Old"));
}

TEST_F(NdiSenderTest, StopThenStartWithTheSameNamePublishesAgain) {
  mSender->Start("Keys");
  ASSERT_TRUE(Sending("TEST (Keys)"));
  mSender->Stop();
  EXPECT_TRUE(NameIsFree("Keys"));
  mSender->Start("Keys");
  ASSERT_TRUE(Sending("TEST (Keys)"));
}

TEST_F(NdiSenderTest, SlowCreateShowsStarting) {
  // Set before Start, so that creation is still under way when the status is read.
  test::Control().setFaults("create-delay=400");
  mSender->Start("Slow");
  EXPECT_EQ(mSender->Status(), kNdiSendStarting);
  ASSERT_TRUE(Sending("TEST (Slow)"));
}

TEST_F(NdiSenderTest, HostRateChangeRestartsTheClockAndFramesCarryTheNewRate) {
  mSender->Start("Rate");
  ASSERT_TRUE(Sending("TEST (Rate)"));
  NdiRecvInstance* r = Receive("TEST (Rate)");
  {
    // The inner scope joins this feeder before the rate changes, so the tap never has two writers.
    Feeder feeder(mSender->Tap(), 0.5f);
    EXPECT_TRUE(CaptureUntil(r, [](const NdiAudioFrameV3& f) { return Sample(f, 0, 0) == 0.5f; }));
  }
  mSender->SetRate(44100);
  Feeder feeder(mSender->Tap(), 0.125f, 6, 44100);
  // Frames at the old rate may still arrive first, so the format is part of the match and not an
  // expectation. Sample 440 of channel 5 is the last one of a 441-sample, six-channel frame.
  EXPECT_TRUE(CaptureUntil(r, [](const NdiAudioFrameV3& f) {
    return f.sampleRate == 44100 && f.samples == 441 && f.channels == 6 && Sample(f, 5, 440) == 0.125f;
  }));
}

TEST_F(NdiSenderTest, DropoutResetRestartsTheCountAndItCountsOn) {
  mSender->Start("Gaps");
  // Stalls come roughly every 380 ms, so two dropouts take under a second of feeding.
  Feeder feeder(mSender->Tap(), 0.25f, 2, 48000, 300ms);
  ASSERT_TRUE(test::Eventually([&] { return mSender->Dropouts() >= 2; }));
  mSender->ResetDropouts();
  EXPECT_LT(mSender->Dropouts(), 2);  // one may have come between the two lines
  ASSERT_TRUE(test::Eventually([&] { return mSender->Dropouts() >= 1; }));
}

}  // namespace
}  // namespace osmivane::ndi
