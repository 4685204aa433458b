// The demo's measurements on signals of known delay, frequency and noise:
// what the summary reports must be what happened.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/demo-report/demo_signal.h"
#include "tools/demo-report/tone_fit.h"

namespace osmivane::demo {
namespace {

constexpr int kRate = 48000;

// Channel 0 of the sent signal as a receiver would play it: after `delay`
// seconds of silence, slightly noisy.
std::vector<float> Received(double seconds, double delay, double noiseDb) {
  std::vector<float> sent = Tone(997.0, -12.0, seconds, 1, kRate);
  MuteMarkers(sent, 1, kRate);
  std::vector<float> played(static_cast<size_t>(delay * kRate), 0.0f);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, std::pow(10.0, noiseDb / 20.0));
  for (float v : sent) played.push_back(static_cast<float>(v + noise(random)));
  return played;
}

TEST(DemoMarkers, AreFoundWhereTheyWereSentPlusTheDelay) {
  for (double delay : {0.0, 0.137, 0.8}) {
    SCOPED_TRACE(::testing::Message() << "delay " << delay);
    const std::vector<double> found = FindMarkers(Received(8.0, delay, -80.0), kRate);
    const std::vector<double> sent = SentMarkers(8.0);
    ASSERT_EQ(found.size(), sent.size());
    for (size_t k = 0; k < sent.size(); ++k) EXPECT_NEAR(found[k] - sent[k], delay, 0.0015);
  }
}

TEST(DemoMarkers, SilenceBeforeTheStreamAndAShortGlitchAreNoMarkers) {
  std::vector<float> played = Received(4.0, 0.5, -80.0);  // 0.5 s of silence first
  for (size_t i = 0; i < 48 * 3; ++i) played[static_cast<size_t>(2.5 * kRate) + i] = 0.0f;  // a 3 ms gap
  const std::vector<double> found = FindMarkers(played, kRate);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NEAR(found[0], 1.5, 0.0015);
  EXPECT_NEAR(found[1], 3.5, 0.0015);
}

TEST(DemoToneFit, MeasuresFrequencyLevelAndSnr) {
  struct Case {
    double hz, noiseDb, snrDb;
  } cases[] = {{997.0, -60.0, 45.0}, {996.0, -40.0, 25.0}, {1000.5, -100.0, 85.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hz << " Hz, noise " << c.noiseDb << " dBFS");
    std::vector<float> x = Tone(c.hz, -12.0, 0.1, 1, kRate);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, std::pow(10.0, c.noiseDb / 20.0));
    for (float& v : x) v = static_cast<float>(v + noise(random));
    const ToneFit fit = FitTone(x, kRate);
    EXPECT_NEAR(fit.hz, c.hz, 0.05);
    EXPECT_NEAR(fit.rmsDbfs, -15.05, 0.1);  // a sine's RMS is 3 dB below its peak
    EXPECT_NEAR(fit.snrDb, c.snrDb, 1.0);
  }
}

TEST(DemoToneFit, TooShortOrSilentGivesNoFrequency) {
  EXPECT_EQ(FitTone(std::vector<float>(100, 0.1f), kRate).hz, 0.0);
  EXPECT_EQ(FitTone(std::vector<float>(kRate, 0.0f), kRate).hz, 0.0);
}

}  // namespace
}  // namespace osmivane::demo
