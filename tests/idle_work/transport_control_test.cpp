// The transport control as a whole: switching "Mode", "Receive from",
// "NDI", "SRT" and "Bypass" and changing each SRT setting while audio runs
// starts, reconfigures and stops exactly the right transports, leaves the
// passed-through audio untouched and leaves no thread behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/idle_work/ndi_transport_control.h"
#include "tests/srt_sender/srt_peer.h"
#include "tests/support/channel_context.h"

namespace osmivane {
namespace {

using namespace std::chrono_literals;

// Linux lists one entry per live thread in this folder, so the count includes the calling thread
// and a running AudioThread.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Plays a tone through the plug-in on an audio thread of its own, 2 ms
// blocks at the pace of the audio, and counts the blocks whose output is not
// the input while the check is on.
class AudioThread {
 public:
  // 96 frames are 2 ms at the 48000 Hz the fixture sets.
  static constexpr int kFrames = 96;
  explicit AudioThread(Osmivane& plugin) : mPlugin(plugin) {
    for (int c = 0; c < 2; ++c) {
      mIn[c].resize(kFrames);
      mOut[c].resize(kFrames);
      // Exactly one period fits the block, so replaying the same buffer gives a continuous tone.
      // The second channel is shifted by 7 frames, so swapped channels would show up as a
      // difference.
      for (int i = 0; i < kFrames; ++i) mIn[c][i] = 0.5 * std::sin(2.0 * M_PI * (i + 7 * c) / kFrames);
    }
    mThread = std::thread([this] { Run(); });
  }
  // The thread uses the plug-in by reference, so this object must be destroyed before the plug-in.
  // A local in the test body is, since TearDown runs after it.
  ~AudioThread() {
    mStop.store(true);
    mThread.join();
  }
  void Check(bool on) {
    mChecking.store(on);
    std::this_thread::sleep_for(5ms);  // a block in flight finishes under the old rule
  }
  int Glitches() const { return mGlitches.load(); }
  int Checked() const { return mChecked.load(); }

 private:
  void Run() {
    double* in[2] = {mIn[0].data(), mIn[1].data()};
    double* out[2] = {mOut[0].data(), mOut[1].data()};
    while (!mStop.load()) {
      const bool check = mChecking.load();
      mPlugin.ProcessBlock(in, out, kFrames);
      // The flag is read before and after the block, so a block during which the check was
      // switched off is not counted.
      if (check && mChecking.load()) {
        mChecked.fetch_add(1);
        // An exact comparison without tolerance: even a tiny gain change counts. A block adds at
        // most one glitch, even when both channels differ.
        if (mOut[0] != mIn[0] || mOut[1] != mIn[1]) mGlitches.fetch_add(1);
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  Osmivane& mPlugin;
  std::vector<double> mIn[2], mOut[2];
  std::atomic<bool> mStop{false}, mChecking{false};
  std::atomic<int> mGlitches{0}, mChecked{0};
  // Declared last, and started only in the constructor's body, when the buffers and flags it uses
  // are ready.
  std::thread mThread;
};

// The step table and Now() fill this by position, so reordering the fields would silently swap the
// expectations.
struct Running {
  bool ndiSend, srtSend, ndiRecv, srtRecv;
};

struct Step {
  const char* what;
  std::function<void(Osmivane&)> change;
  Running running;
  bool passThrough;  // Send mode before and after: the output is the input
  std::function<bool(const Osmivane&)> reached = nullptr;  // the change reached the transport
};

class TransportControl : public osmivane::test::NdiTransportControl {
 protected:
  void SetUp() override {
    NdiTransportControl::SetUp();
    mPlugin->SetSampleRate(48000.0);
    mPlugin->SetChannelConnections(2, 2);
    mPlugin->SetChannelContext(osmivane::test::Channel("Vocals", 2));
    Set(kNdi, 0);
    Set(kSrt, 0);
    Set(kSrtMode, 1);  // listening: nobody needs to answer
    Set(kSrtPort, srt::test::FreeUdpPort());
    Set(kReceiveSrtPort, srt::test::FreeUdpPort());  // calling nobody
    SendSettings send;
    send.srtHost = "127.0.0.1";
    mPlugin->SetSendSettings(send);
    ReceiveSettings receive;
    receive.ndiSourceName = "TEST (elsewhere)";
    receive.srtHost = "127.0.0.1";
    mPlugin->SetReceiveSettings(receive);
  }
  void Set(int param, double value) { mPlugin->GetParam(param)->Set(value); }
  // The pause gives the transports' own threads and the audio thread time to act on what the tick
  // changed.
  void Tick() {
    mPlugin->OnIdle();
    std::this_thread::sleep_for(20ms);
  }
  Running Now() const {
    return {mPlugin->NdiSendTransport().IsRunning(), mPlugin->SrtSendTransport().IsRunning(),
            mPlugin->NdiReceiveTransport().Running(), mPlugin->SrtReceiveTransport().Running()};
  }
  // Changes one field and writes the rest back as it was, so the texts of earlier steps stay in
  // force.
  static void SendText(Osmivane& p, std::string SendSettings::*field, const char* text) {
    SendSettings s = p.GetSendSettings();
    s.*field = text;
    p.SetSendSettings(s);
  }

  // The steps build on each other: each expectation assumes the switches left by the steps before
  // it. The list ends in Send mode with "NDI", "SRT" and "Bypass" off, which is where it begins,
  // so it can be run again. A step without a `reached` check only shows that the right transports
  // run after the change.
  std::vector<Step> Steps() {
    const auto set = [](int param, double value) {
      return [param, value](Osmivane& p) { p.GetParam(param)->Set(value); };
    };
    const auto text = [](std::string SendSettings::*field, const char* value) {
      return [field, value](Osmivane& p) { SendText(p, field, value); };
    };
    const auto sends = [](auto get) {
      return [get](const Osmivane& p) { return get(p.SrtSendTransport().Settings()); };
    };
    // Drawn once per list, so the change and its check use the same port. It is captured by value
    // because the steps outlive this function.
    const int newPort = srt::test::FreeUdpPort();
    const Running none{false, false, false, false}, both{true, true, false, false};
    return {
        {"NDI on", set(kNdi, 1), {true, false, false, false}, true},
        {"SRT on", set(kSrt, 1), both, true},
        {"SRT port", set(kSrtPort, newPort), both, true,
         sends([newPort](const srt::SrtSettings& s) { return s.port == newPort; })},
        {"SRT latency", set(kSrtLatency, 120.4), both, true,
         sends([](const srt::SrtSettings& s) { return s.latency == 120; })},
        {"SRT codec", set(kSrtCodec, 1), both, true,
         sends([](const srt::SrtSettings& s) { return s.codec == srt::kSrtPcm; })},
        {"SRT bitrate", set(kSrtBitrate, 2), both, true,
         sends([](const srt::SrtSettings& s) { return s.kbps == 128; })},
        {"SRT buffer", set(kSrtBuffer, 80), both, true},
        {"SRT level", set(kSrtLevel, -6), both, true},
        {"SRT passphrase", text(&SendSettings::srtPassphrase, "a long passphrase"), both, true,
         sends([](const srt::SrtSettings& s) { return s.passphrase == "a long passphrase"; })},
        {"SRT stream id", text(&SendSettings::srtStreamId, "live/vocals"), both, true,
         sends([](const srt::SrtSettings& s) { return s.streamId == "live/vocals"; })},
        {"SRT mode caller", set(kSrtMode, 0), both, true,
         sends([](const srt::SrtSettings& s) { return s.mode == srt::kSrtCaller; })},
        {"SRT host", text(&SendSettings::srtHost, "srt://127.0.0.1:1234"), both, true,
         sends([](const srt::SrtSettings& s) { return s.host == "127.0.0.1"; })},
        {"NDI buffer", set(kNdiBuffer, 100), both, true},
        {"Bypass on", set(kBypass, 1), none, true},
        {"Bypass off", set(kBypass, 0), both, true},
        {"Mode Receive from NDI", set(kMode, 1), {false, false, true, false}, false},
        {"Receive from SRT", set(kReceiveFrom, 1), {false, false, false, true}, false},
        {"Receive SRT latency", set(kReceiveSrtLatency, 300), {false, false, false, true}, false},
        {"Receive SRT mode", set(kReceiveSrtMode, 1), {false, false, false, true}, false},
        {"Bypass on while receiving", set(kBypass, 1), none, false},
        {"Bypass off while receiving", set(kBypass, 0), {false, false, false, true}, false},
        {"Receive from NDI", set(kReceiveFrom, 0), {false, false, true, false}, false},
        {"Mode Send", set(kMode, 0), both, false},
        {"SRT off", set(kSrt, 0), {true, false, false, false}, true},
        {"NDI off", set(kNdi, 0), none, true},
    };
  }

  // Runs every step with the audio thread playing; returns the thread
  // count seen whenever all four transports had stopped.
  std::vector<size_t> RunSteps(AudioThread& audio) {
    std::vector<size_t> idleCounts;
    for (const Step& step : Steps()) {
      SCOPED_TRACE(step.what);
      // Switched on before the change, so the blocks played during the switch itself are compared
      // too.
      audio.Check(step.passThrough);
      step.change(*mPlugin);
      for (int i = 0; i < 3; ++i) Tick();
      const Running r = Now();
      EXPECT_EQ(r.ndiSend, step.running.ndiSend);
      EXPECT_EQ(r.srtSend, step.running.srtSend);
      EXPECT_EQ(r.ndiRecv, step.running.ndiRecv);
      EXPECT_EQ(r.srtRecv, step.running.srtRecv);
      if (step.reached) {
        EXPECT_TRUE(step.reached(*mPlugin));
      }
      // Goes by the transports actually seen running. In a passing run three steps qualify: both
      // "Bypass on" steps and "NDI off".
      if (!r.ndiSend && !r.srtSend && !r.ndiRecv && !r.srtRecv) idleCounts.push_back(ThreadCount());
      audio.Check(false);
    }
    return idleCounts;
  }
};

TEST_F(TransportControl, EverySwitchAndSettingReachesTheRightTransportsWithoutAGlitchOrALeftThread) {
  AudioThread audio(*mPlugin);
  Tick();
  RunSteps(audio);  // warms up what stays for the process (libsrt's own threads)
  // Taken with the audio thread alive and every transport stopped, the same conditions under which
  // RunSteps counts.
  const size_t baseline = ThreadCount();
  const std::vector<size_t> idle = RunSteps(audio);
  // Without a single count the loop below would pass without testing anything.
  ASSERT_FALSE(idle.empty());
  for (size_t count : idle) EXPECT_LE(count, baseline) << "a transport left a thread behind";
  // Guards against a check that compared nothing. 17 of the 25 steps are pass-through, so two runs
  // check for at least 34 x 60 ms, roughly 2 s, which at 2 ms a block leaves ample room above 100.
  EXPECT_GT(audio.Checked(), 100);
  EXPECT_EQ(audio.Glitches(), 0) << "the passed-through audio changed while transports switched";
}

// Both receivers write the one receive ring: the one being replaced has
// ended before the other starts, within the tick of the switch.
TEST_F(TransportControl, TheReceiversHandOverInOneTick) {
  Set(kMode, 1);
  Set(kReceiveFrom, 1);
  mPlugin->OnIdle();
  ASSERT_TRUE(mPlugin->SrtReceiveTransport().Running());
  // SRT is receiving at this point, so 0, 1, 0 covers the handover in both directions and one
  // repeat. OnIdle() is called directly, without the pause in Tick(), so the old receiver has to
  // be idle when the call returns.
  for (int from : {0, 1, 0}) {
    SCOPED_TRACE(::testing::Message() << "Receive from " << from);
    Set(kReceiveFrom, from);
    mPlugin->OnIdle();
    EXPECT_EQ(mPlugin->NdiReceiveTransport().Running(), from == 0);
    EXPECT_EQ(mPlugin->SrtReceiveTransport().Running(), from == 1);
    EXPECT_EQ(mPlugin->SrtReceiveTransport().Status() == srt::kSrtRecvIdle, from == 0);
    EXPECT_EQ(mPlugin->NdiReceiveTransport().Status() == ndi::kNdiRecvIdle, from == 1);
  }
}

TEST_F(TransportControl, SwitchingToReceiveStopsBothSendersAndStartsTheReceiverInOneTick) {
  Set(kNdi, 1);
  Set(kSrt, 1);
  mPlugin->OnIdle();
  ASSERT_TRUE(Now().ndiSend && Now().srtSend);
  Set(kMode, 1);
  mPlugin->OnIdle();
  const Running r = Now();
  EXPECT_FALSE(r.ndiSend);
  EXPECT_FALSE(r.srtSend);
  EXPECT_TRUE(r.ndiRecv);
  EXPECT_FALSE(r.srtRecv);
  // A stopped sender must not keep showing a name clash.
  EXPECT_FALSE(mPlugin->NdiNameClash());
}

TEST_F(TransportControl, BypassStopsEveryTransport) {
  Set(kNdi, 1);
  Set(kSrt, 1);
  // Set before the first tick, so no transport may start at all. Stopping running ones through
  // "Bypass" is covered by the step list.
  Set(kBypass, 1);
  for (double mode : {0.0, 1.0}) {
    for (double from : {0.0, 1.0}) {
      Set(kMode, mode);
      Set(kReceiveFrom, from);
      mPlugin->OnIdle();
      const Running r = Now();
      EXPECT_FALSE(r.ndiSend || r.srtSend || r.ndiRecv || r.srtRecv) << "Mode " << mode << " from " << from;
    }
  }
}

}  // namespace
}  // namespace osmivane
