// The idle work's SRT sender step on the plug-in class: the sender runs
// exactly while "SRT" is on, "Bypass" is off and "Mode" is Send, with the
// settings the parameters and the text settings give.
#include <gtest/gtest.h>

#include <memory>

#include "plugin/osmivane.h"
#include "tests/srt_sender/srt_peer.h"
#include "tests/support/channel_context.h"

namespace osmivane {
namespace {

// "NDI" is off so that the ticks start no NDI sender: unlike NdiTransportControl, this fixture
// sets no registry folder. The SRT sender counts as running without a peer, so a free loopback
// port is enough.
class SrtSenderControl : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlugin->GetParam(kNdi)->Set(0);
    mPlugin->GetParam(kSrtPort)->Set(srt::test::FreeUdpPort());  // nobody answers there
    SendSettings texts;
    texts.srtHost = "127.0.0.1";
    mPlugin->SetSendSettings(texts);
  }
  std::unique_ptr<Osmivane> mPlugin = std::make_unique<Osmivane>(iplug::InstanceInfo{});
};

TEST_F(SrtSenderControl, RunsExactlyWhileSrtIsOnInSendModeAndNotBypassed) {
  struct Case {
    double srt, bypass, mode;
    bool running;
  } cases[] = {
      {1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false},
      {0.5, 0.49, 0, true},  // switches count as on from 0.5
      {1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SRT " << c.srt << " Bypass " << c.bypass << " Mode " << c.mode);
    mPlugin->GetParam(kSrt)->Set(c.srt);
    mPlugin->GetParam(kBypass)->Set(c.bypass);
    mPlugin->GetParam(kMode)->Set(c.mode);
    mPlugin->OnIdle();
    EXPECT_EQ(mPlugin->SrtSendTransport().IsRunning(), c.running);
    EXPECT_EQ(mPlugin->SrtSendTap().IsEnabled(), c.running);
    // The status has to leave idle in the tick that starts the sender, although nobody answers,
    // and be idle again in the tick that stops it.
    EXPECT_EQ(mPlugin->SrtSendTransport().Status() == srt::kSrtSendIdle, !c.running);
  }
}

TEST_F(SrtSenderControl, SettingsComeFromTheParametersAndTheTexts) {
  // Read back from SetUp's choice, to show that the parameter wins over the 5000 in the pasted
  // address below. In the same way "live/a" wins over the address's "ignored".
  const int port = static_cast<int>(mPlugin->GetParam(kSrtPort)->Value());
  SendSettings texts;
  texts.srtHost = "srt://127.0.0.1:5000?streamid=ignored";  // only the host counts
  texts.srtStreamId = "live/a";
  texts.srtPassphrase = "a passphrase";
  mPlugin->SetSendSettings(texts);
  mPlugin->SetChannelContext(osmivane::test::Channel("Vocals", 2));
  mPlugin->GetParam(kSrt)->Set(1);
  mPlugin->GetParam(kSrtCodec)->Set(1);
  mPlugin->GetParam(kSrtLatency)->Set(120.4);
  struct Case {
    double bitrate;
    int kbps;
  } cases[] = {{0, 0}, {1, 96}, {2, 128}, {3, 160}, {4, 192}};
  // "SRT bitrate" is an index, not a rate: 1 gives 96 kbps and 4 gives 192. The first row starts
  // the sender; the later ones change it while it runs, and Settings() has to show the new value
  // after a single tick. "SRT mode" is never set here, so the caller mode comes from its default.
  for (const Case& c : cases) {
    mPlugin->GetParam(kSrtBitrate)->Set(c.bitrate);
    mPlugin->OnIdle();
    const srt::SrtSettings s = mPlugin->SrtSendTransport().Settings();
    EXPECT_EQ(s.kbps, c.kbps) << "SRT bitrate " << c.bitrate;
    EXPECT_EQ(s.mode, srt::kSrtCaller);
    EXPECT_EQ(s.codec, srt::kSrtPcm);
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, port);
    EXPECT_EQ(s.latency, 120);
    EXPECT_EQ(s.streamId, "live/a");
    EXPECT_EQ(s.passphrase, "a passphrase");
    // The bare track name, without the "#2: " that the track label puts in front.
    EXPECT_EQ(s.name, "Vocals");
  }
}

}  // namespace
}  // namespace osmivane
