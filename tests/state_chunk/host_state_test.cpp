// The state and the text settings through osmivane-host and the real module:
// --text changes the texts through getState and setState, --save-state and
// --load-state carry the whole state into a fresh instance.
#include <gtest/gtest.h>

#include "plugin/osmivane.h"
#include "tests/support/host_program.h"

namespace osmivane::test {
namespace {

// The state file read back by the plug-in's own chunk code.
std::unique_ptr<Osmivane> Restored(const std::string& bytes) {
  auto p = std::make_unique<Osmivane>(iplug::InstanceInfo{});
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_GT(p->UnserializeState(chunk, 0), 0);
  return p;
}

using HostState = HostProgramTest;

TEST_F(HostState, TextsReachTheInstanceAndTravelWithItsState) {
  const HostResult first = Run({"--seconds", "0.05", "--text", "send-srt-host=10.0.0.5",
                                "--text", "send-srt-streamid=live/main", "--text", "send-srt-passphrase=send-secret-1",
                                "--text", "recv-ndi-source=STUDIO (Main)", "--text", "recv-srt-host=recv.example",
                                "--text", "recv-srt-streamid=", "--text", "recv-srt-passphrase=recv-secret-2",
                                "--set", "SRT port=9100", "--set", "Mode=Receive", "--save-state", Path("s1")});
  ASSERT_EQ(first.exit, 0) << first.err;
  EXPECT_TRUE(first.Has("text send-srt-host = \"10.0.0.5\"\n"));
  EXPECT_TRUE(first.Has("text send-srt-passphrase = (hidden, 13 bytes)\n"));
  EXPECT_EQ(first.out.find("secret"), std::string::npos) << "a passphrase was shown";

  const std::string s1 = Slurp(Path("s1"));
  auto p = Restored(s1);
  const SendSettings send = p->GetSendSettings();
  const ReceiveSettings receive = p->GetReceiveSettings();
  EXPECT_EQ(send.srtHost, "10.0.0.5");
  EXPECT_EQ(send.srtStreamId, "live/main");
  EXPECT_EQ(send.srtPassphrase, "send-secret-1");
  EXPECT_EQ(receive.ndiSourceName, "STUDIO (Main)");
  EXPECT_EQ(receive.srtHost, "recv.example");
  EXPECT_EQ(receive.srtStreamId, "");
  EXPECT_EQ(receive.srtPassphrase, "recv-secret-2");
  EXPECT_EQ(p->Value(kSrtPort), 9100.0);
  EXPECT_EQ(p->IntValue(kMode), 1);

  // Into a fresh instance and out again: the same state, byte for byte.
  const HostResult second = Run({"--seconds", "0.05", "--load-state", Path("s1"), "--save-state", Path("s2")});
  ASSERT_EQ(second.exit, 0) << second.err;
  EXPECT_EQ(Slurp(Path("s2")), s1);

  // A later --text changes only its own field.
  const HostResult third = Run({"--seconds", "0.05", "--load-state", Path("s1"), "--text", "send-srt-host=10.0.0.6",
                                "--save-state", Path("s3")});
  ASSERT_EQ(third.exit, 0) << third.err;
  auto q = Restored(Slurp(Path("s3")));
  EXPECT_EQ(q->GetSendSettings().srtHost, "10.0.0.6");
  EXPECT_EQ(q->GetSendSettings().srtPassphrase, "send-secret-1");
  EXPECT_EQ(q->GetReceiveSettings().ndiSourceName, "STUDIO (Main)");
  EXPECT_EQ(q->Value(kSrtPort), 9100.0);
}

TEST_F(HostState, UnknownKeysAndDamagedStatesAreRefused) {
  const HostResult unknown = Run({"--text", "send-srt-port=9000"});
  EXPECT_EQ(unknown.exit, 2);
  EXPECT_NE(unknown.err.find("send-srt-host"), std::string::npos) << unknown.err;
  const HostResult noEquals = Run({"--text", "send-srt-host"});
  EXPECT_EQ(noEquals.exit, 2);

  ASSERT_EQ(Run({"--seconds", "0.01", "--save-state", Path("s")}).exit, 0);
  std::string cut = Slurp(Path("s"));
  cut.resize(60);  // marker matched, cut inside the parameter values
  std::ofstream(Path("cut"), std::ios::binary) << cut;
  const HostResult damaged = Run({"--seconds", "0.01", "--load-state", Path("cut")});
  EXPECT_EQ(damaged.exit, 1) << damaged.out;
}

}  // namespace
}  // namespace osmivane::test
