// End to end: the real module in the headless host, in Send mode with NDI on,
// publishes the track; the peer tool in another process receives it. A second
// host with the same track name publishes the numbered name, and switching NDI
// off removes the source. Status lines come from --status-every.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ndi/ndi_standin_control.h"
#include "tests/ndi/child_process.h"
#include "tests/support/spectrum.h"
#include "tools/host/wav_reader.h"

namespace osmivane::ndi {
namespace {

using namespace std::chrono_literals;

class NdiSendHostTest : public ::testing::Test {
 protected:
  test::Env Env(const std::string& faults = "") const {
    return {{OSMIVANE_NDI_ENV_REGISTRY, mRegistry.Path()},
            {OSMIVANE_NDI_ENV_MACHINE, "STUDIO"},
            {OSMIVANE_NDI_ENV_FAULTS, faults},
            // Keep the plug-in's update check on this machine.
            {"QUORVELLAN_LICENCE_DIR", mRegistry.Path() + "/licences"},
            {"QUORVELLAN_UPDATES_URL", "http://127.0.0.1:9/updates.json"}};
  }
  // osmivane-host run BUNDLE, realtime, Send mode with NDI on, a tone on the track.
  static std::vector<std::string> Host(const std::string& track, double seconds, std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {OSMIVANE_HOST_PATH, "run", OSMIVANE_BUNDLE_PATH, "--realtime",
                                     "--track-name", track, "--set", "Mode=Send", "--set", "NDI=on",
                                     "--tone", "997", "--tone-level", "-6", "--seconds", std::to_string(seconds),
                                     "--status-every", "0.25"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }
  // Reads the host's output until a status line holds `part`; that line, or "".
  static std::string WaitForStatus(test::ChildProcess& host, const std::string& part) {
    for (;;) {
      std::optional<std::string> line = host.ReadLine(10s);
      if (!line) return "";
      if (line->rfind("status ", 0) == 0 && line->find(part) != std::string::npos) return *line;
    }
  }
  test::TempFolder mRegistry;
};

TEST_F(NdiSendHostTest, EditorRecordsNameTheNumberedFeedAndWarn) {
  test::ChildProcess first(Host("Vocals", 6), Env());
  ASSERT_TRUE(first.Started());
  ASSERT_NE(WaitForStatus(first, "ndi send line: [ok] Sending \xC2\xB7 no receivers yet"), "") << first.Output();
  EXPECT_NE(WaitForStatus(first, "feed note: Follows the track name. Renaming the track renames the feed."), "");

  test::ChildProcess second(Host("Vocals", 4), Env());
  EXPECT_NE(WaitForStatus(second, "feed name: STUDIO (Vocals 2)"), "") << second.Output();
  EXPECT_NE(WaitForStatus(second, "feed warning: Another program on this computer already sends \"Vocals\", so this "
                                  "one is numbered. Give the track a name of its own."),
            "")
      << second.Output();
}

TEST_F(NdiSendHostTest, PeerReceivesTheTrackUnderItsNameAndANumberedSecondInstance) {
  // The first host runs at 44.1 kHz: the frames carry the host's rate.
  test::ChildProcess first(Host("Drums", 8, {"--rate", "44100", "--set-at", "5:NDI=off"}), Env());
  ASSERT_TRUE(first.Started());
  const std::string sending = WaitForStatus(first, "ndi sender: sending");
  ASSERT_NE(sending, "") << first.Output();
  EXPECT_NE(sending.find("network name \"STUDIO (Drums)\""), std::string::npos) << sending;
  EXPECT_NE(sending.find("dropouts 0"), std::string::npos) << sending;

  test::ChildProcess second(Host("Drums", 10), Env());
  const std::string numbered = WaitForStatus(second, "ndi sender: sending");
  EXPECT_NE(numbered.find("network name \"STUDIO (Drums 2)\" (numbered)"), std::string::npos) << numbered;

  const std::string wav = mRegistry.Path() + "/received.wav";
  auto [code, output] = test::RunToEnd({test::PeerPath(), "receive", "STUDIO (Drums)", wav, "--seconds", "2"}, Env(), 20s);
  ASSERT_EQ(code, 0) << output;
  EXPECT_NE(WaitForStatus(first, "receivers 1"), "") << "the host saw its receiver";

  host::WavReadResult read = host::ReadWavFile(wav);
  ASSERT_TRUE(read.audio) << read.error;
  const host::WavAudio& audio = *read.audio;
  EXPECT_EQ(audio.sampleRate, 44100);
  EXPECT_EQ(audio.channels, 2);
  // Past the prefill's silence, the tone as it was played: 997 Hz at -6 dBFS
  // on both channels.
  size_t firstSound = 0;
  while (firstSound < audio.Frames() && audio.samples[firstSound * 2] == 0.0f) ++firstSound;
  const size_t n = 44100;
  ASSERT_GE(audio.Frames(), firstSound + n);
  for (int c = 0; c < 2; ++c) {
    const osmivane::test::ToneSpectrum tone = osmivane::test::MeasureTone(audio.samples, 2, c, firstSound, n, 44100, 997);
    EXPECT_NEAR(tone.peakHz, 997, 1.0);
    EXPECT_NEAR(tone.toneDb, -6.0, 0.1);
    EXPECT_GT(tone.outsideDb, 60.0) << "no gaps, clicks or repeats";
  }

  // NDI off: the first host's source goes, the second's stays.
  EXPECT_NE(WaitForStatus(first, "ndi sender: idle"), "") << first.Output();
  auto [listed, names] = test::RunToEnd({test::PeerPath(), "list", "--seconds", "0.5"}, Env(), 10s);
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(names, "STUDIO (Drums 2)\n");
  EXPECT_EQ(first.Wait(20s), 0);
}

TEST_F(NdiSendHostTest, UnusableRuntimeIsShownWithItsReason) {
  test::ChildProcess host(Host("Drums", 1), Env("no-table"));
  const std::string line = WaitForStatus(host, "ndi sender:");
  EXPECT_NE(line.find("ndi sender: unavailable"), std::string::npos) << line;
  EXPECT_NE(line.find("error \"The NDI runtime inside Osmivane did not start. Reinstall Osmivane.\""),
            std::string::npos)
      << line;
  EXPECT_EQ(host.Wait(20s), 0);
}

}  // namespace
}  // namespace osmivane::ndi
