// The NDI receiver against sources of the stand-in runtime in this process:
// each status, what reaches the receive ring, the source format it
// publishes, renaming, refused receivers and the audio it must not play.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "tests/ndi/standin_access.h"
#include "transport/ndi/ndi_receiver.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// A source of this process that sends 10 ms frames of a 1 kHz tone, paced by
// the clock, from a thread of its own while it plays.
class ToneSource {
 public:
  struct Format {
    int rate = 48000;
    int channels = 2;
    uint32_t fourcc = kNdiFourccFltp;
  };

  explicit ToneSource(const char* name) {
    NdiSendSettings settings{name, nullptr, false, false};
    mSender = test::Api().send_create(&settings);
  }
  ~ToneSource() {
    Pause();
    if (mSender != nullptr) test::Api().send_destroy(mSender);
  }
  bool Made() const { return mSender != nullptr; }
  int64_t SamplesSent() const { return mSamplesSent.load(); }

  void Play(Format format) {
    Pause();
    mPlaying = true;
    mThread = std::thread([this, format] { Send(format); });
  }
  void Pause() {
    mPlaying = false;
    if (mThread.joinable()) mThread.join();
  }

 private:
  void Send(Format f) {
    const int frames = f.rate / 100;
    std::vector<float> block(size_t(frames) * f.channels);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t sent = 0; mPlaying; sent += frames) {
      for (int c = 0; c < f.channels; ++c)
        for (int i = 0; i < frames; ++i)
          block[size_t(c) * frames + i] = float(0.5 * std::sin(2 * std::numbers::pi * 1000 * double(sent + i) / f.rate));
      NdiAudioFrameV3 frame{f.rate, f.channels, frames, kNdiTimecodeSynthesize, f.fourcc,
                            reinterpret_cast<uint8_t*>(block.data()), frames * 4, nullptr, 0};
      test::Api().send_send_audio_v3(mSender, &frame);
      mSamplesSent += frames;
      std::this_thread::sleep_until(start + std::chrono::microseconds((sent + frames) * 1000000 / f.rate));
    }
  }

  NdiSendInstance* mSender = nullptr;
  std::atomic<bool> mPlaying{false};
  std::atomic<int64_t> mSamplesSent{0};
  std::thread mThread;
};

class NdiReceiverTest : public test::StandinTest {
 protected:
  void SetUp() override {
    test::StandinTest::SetUp();
    playout.hostRate = 48000;
  }
  bool Reaches(NdiReceiverStatus status) {
    return test::Eventually([&] { return receiver.Status() == status; });
  }
  // Power of each ring channel over the last `frames` frames written.
  std::array<double, AudioRing::kChannels> RecentPower(uint64_t frames) {
    std::vector<float> out(frames * AudioRing::kChannels);
    const uint64_t end = ring.WritePos();
    EXPECT_TRUE(ring.CopyOut(end - frames, frames, out.data()));
    std::array<double, AudioRing::kChannels> power{};
    for (uint64_t i = 0; i < frames; ++i)
      for (int c = 0; c < AudioRing::kChannels; ++c) power[c] += out[i * AudioRing::kChannels + c] * out[i * AudioRing::kChannels + c] / frames;
    return power;
  }

  NdiRuntimeLease mRuntime;  // the table is used only under a lease, as the transports do
  AudioRing ring;
  PlayoutState playout;
  ReceiveSource source;
  NdiReceiver receiver{&ring, &playout, &source};
};

TEST_F(NdiReceiverTest, AbsentSourceIsConnectingUntilTheFinderSettlesWithoutIt) {
  receiver.Start("TEST (absent)");
  ASSERT_TRUE(Reaches(kNdiRecvConnecting));
  ASSERT_TRUE(Reaches(kNdiRecvSourceMissing));
  EXPECT_EQ(receiver.Error(), "");
}

TEST_F(NdiReceiverTest, ReceivesAtTheHostRateLosesTheFeedAndGetsItBack) {
  ToneSource tone("tone");
  ASSERT_TRUE(tone.Made());
  receiver.Start("TEST (tone)");
  ASSERT_TRUE(Reaches(kNdiRecvConnected));
  EXPECT_EQ(receiver.SourceRate(), 0);

  tone.Play({44100, 2});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.SourceRate(), 44100);
  EXPECT_EQ(receiver.SourceChannels(), 2);
  std::this_thread::sleep_for(500ms);
  const auto power = RecentPower(4800);
  EXPECT_NEAR(power[0], 0.125, 0.01);  // a sine of amplitude 0.5
  EXPECT_NEAR(power[1], 0.125, 0.01);

  tone.Pause();
  ASSERT_TRUE(Reaches(kNdiRecvFeedLost));
  EXPECT_EQ(receiver.SourceRate(), 44100);  // the format of the last audio stays
  // Every frame sent was converted to 48000 Hz, less the resampler's latency
  // of half its 64 taps.
  EXPECT_NEAR(double(ring.WritePos()), (double(tone.SamplesSent()) - 32) * 48000 / 44100, 2);
  tone.Play({44100, 2});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
}

TEST_F(NdiReceiverTest, SixChannelSourceFillsSixRingChannels) {
  ToneSource tone("six");
  receiver.Start("TEST (six)");
  tone.Play({48000, 6});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.SourceChannels(), 6);
  std::this_thread::sleep_for(300ms);
  const auto power = RecentPower(4800);
  for (int c = 0; c < AudioRing::kChannels; ++c) {
    if (c < 6) EXPECT_GT(power[c], 0.1) << c;
    else EXPECT_EQ(power[c], 0.0) << c;
  }
}

// Audio it cannot play reaches the receiver, is given back at once and
// counts for nothing: the status stays connected and the ring untouched.
TEST_F(NdiReceiverTest, AudioItCannotPlayIsGivenBackAndLeavesItConnected) {
  ToneSource tone("odd");
  receiver.Start("TEST (odd)");
  ASSERT_TRUE(Reaches(kNdiRecvConnected));
  struct Odd {
    ToneSource::Format format;
    const char* error;  // what the receive line then shows
  };
  const Odd odd[] = {
      {{48000, 2, FourCc('U', 'Y', 'V', 'Y')}, ""},                             // not planar float
      // Below 1 kHz (the NDI side carries nothing above 768 kHz; the rule
      // for that end is in the next test).
      {{999, 2, kNdiFourccFltp}, "Audio at 999 Hz cannot be played."},
  };
  for (const auto& [format, error] : odd) {
    const NdiStandinStats before = test::Stats();
    tone.Play(format);
    ASSERT_TRUE(test::Eventually([&] { return test::Stats().framesCaptured >= before.framesCaptured + 10; }))
        << format.rate;
    tone.Pause();
    EXPECT_EQ(receiver.Status(), kNdiRecvConnected) << format.rate;
    EXPECT_EQ(receiver.Error(), error) << format.rate;
    EXPECT_EQ(receiver.SourceRate(), 0) << format.rate;
    EXPECT_EQ(ring.WritePos(), 0u) << format.rate;
    EXPECT_TRUE(test::Eventually([] { return test::Stats().framesCaptured == test::Stats().framesFreed; }));
  }
}

TEST_F(NdiReceiverTest, PlayableAudioIsPlanarFloatAtASaneRateWithAStrideThatHoldsIt) {
  alignas(float) static uint8_t data[64 * 4];
  const NdiAudioFrameV3 good{48000, 2, 32, 0, kNdiFourccFltp, data, 128, nullptr, 0};
  EXPECT_TRUE(IsPlayableNdiAudio(good));
  struct Case {
    const char* what;
    void (*spoil)(NdiAudioFrameV3&);
    bool playable;
  };
  const Case cases[] = {
      {"1000 Hz", [](NdiAudioFrameV3& f) { f.sampleRate = 1000; }, true},
      {"768000 Hz", [](NdiAudioFrameV3& f) { f.sampleRate = 768000; }, true},
      {"a stride larger than the samples", [](NdiAudioFrameV3& f) { f.channelStrideBytes = 256; }, true},
      {"another format", [](NdiAudioFrameV3& f) { f.fourcc = FourCc('F', 'L', 'T', 'P'); }, false},
      {"no data", [](NdiAudioFrameV3& f) { f.data = nullptr; }, false},
      {"no samples", [](NdiAudioFrameV3& f) { f.samples = 0; }, false},
      {"no channels", [](NdiAudioFrameV3& f) { f.channels = 0; }, false},
      {"no rate", [](NdiAudioFrameV3& f) { f.sampleRate = 0; }, false},
      {"999 Hz", [](NdiAudioFrameV3& f) { f.sampleRate = 999; }, false},
      {"768001 Hz", [](NdiAudioFrameV3& f) { f.sampleRate = 768001; }, false},
      {"2147483647 Hz", [](NdiAudioFrameV3& f) { f.sampleRate = 2147483647; }, false},
      {"a stride shorter than the samples", [](NdiAudioFrameV3& f) { f.channelStrideBytes = 127; }, false},
      {"a negative stride", [](NdiAudioFrameV3& f) { f.channelStrideBytes = -128; }, false},
      {"misaligned data", [](NdiAudioFrameV3& f) { f.data += 1; }, false},
  };
  for (const Case& c : cases) {
    NdiAudioFrameV3 frame = good;
    c.spoil(frame);
    EXPECT_EQ(IsPlayableNdiAudio(frame), c.playable) << c.what;
  }
}

// Before the playout knows the host's rate, audio counts as received but is
// not converted.
TEST_F(NdiReceiverTest, AudioBeforeTheHostRateIsKnownCountsButIsNotWritten) {
  playout.hostRate = 0;
  ToneSource tone("early");
  receiver.Start("TEST (early)");
  tone.Play({48000, 2});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.SourceRate(), 48000);
  EXPECT_EQ(ring.WritePos(), 0u);
}

TEST_F(NdiReceiverTest, RenamingDropsTheOldSourceAndRaisesTheStreamGeneration) {
  ToneSource a("a"), b("b");
  a.Play({44100, 2});
  receiver.Start("TEST (a)");
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  const int generation = receiver.StreamGeneration();
  receiver.Start("TEST (a)");  // the same name every tick changes nothing
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(receiver.StreamGeneration(), generation);

  receiver.Start("TEST (b)");
  ASSERT_TRUE(test::Eventually([&] { return receiver.StreamGeneration() == generation + 1; }));
  EXPECT_EQ(receiver.SourceRate(), 0);
  EXPECT_EQ(receiver.SourceChannels(), 0);
  ASSERT_TRUE(Reaches(kNdiRecvConnected));
  b.Play({96000, 1});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.SourceRate(), 96000);
  EXPECT_EQ(receiver.SourceChannels(), 1);
}

// A listed source that never completes a connection (here it takes the call
// and never answers) is "Connecting" with a reason once the retry period has
// passed; when it answers again, the reason goes.
TEST_F(NdiReceiverTest, AListedSourceThatKeepsFailingSaysSo) {
  test::Control().setFaults("no-handshake");
  ToneSource tone("mute");
  receiver.Start("TEST (mute)");
  ASSERT_TRUE(Reaches(kNdiRecvConnecting));
  EXPECT_TRUE(test::Eventually([&] { return receiver.Error() == kNdiRecvNoAnswerText; }));
  EXPECT_EQ(receiver.Status(), kNdiRecvConnecting);
  test::Control().setFaults("");
  tone.Play({});
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.Error(), "");
}

TEST_F(NdiReceiverTest, RefusedReceiverRetriesEveryTwoSecondsWithItsText) {
  test::Control().setFaults("recv-create-fail");
  receiver.Start("TEST (x)");
  ASSERT_TRUE(Reaches(kNdiRecvRetrying));
  EXPECT_EQ(receiver.Error(), kNdiRecvCreateFailedText);
  test::Control().setFaults("");
  ASSERT_TRUE(Reaches(kNdiRecvConnecting));  // the next try, at most 2 s later
  EXPECT_EQ(receiver.Error(), "");
}

TEST_F(NdiReceiverTest, StopJoinsAndZeroesTheFormat) {
  ToneSource tone("tone");
  tone.Play({48000, 2});
  receiver.Start("TEST (tone)");
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  const int generation = receiver.StreamGeneration();
  receiver.Stop();
  EXPECT_FALSE(receiver.Running());
  EXPECT_EQ(receiver.Status(), kNdiRecvIdle);
  EXPECT_EQ(receiver.SourceRate(), 0);
  EXPECT_EQ(receiver.SourceChannels(), 0);
  const uint64_t written = ring.WritePos();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ring.WritePos(), written);
  receiver.Stop();  // again: nothing

  // A new worker starts on its source afresh.
  receiver.Start("TEST (tone)");
  ASSERT_TRUE(Reaches(kNdiRecvReceiving));
  EXPECT_EQ(receiver.StreamGeneration(), generation + 1);
}

}  // namespace
}  // namespace osmivane::ndi
