/*
 * Drives parameters through their init calls and checks the plain value, its normalised 0 to 1
 * form and its text against one another. Each test builds its own parameters, so no state passes
 * between tests. Setting a value changes what the parameter holds, and the tests read it back to
 * see the clamping, rounding and fallback that were applied.
 */
#include "platform/iplug/iparam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace iplug {
namespace {

TEST(IParam, LinearDoubleMapsTheRangeOntoZeroToOne) {
  IParam p;
  p.InitDouble("Level", 0.0, -60.0, 12.0, 0.1, "dB");
  EXPECT_DOUBLE_EQ(p.ToNormalized(-60.0), 0.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(12.0), 1.0);
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), -24.0);
  // Passing true asks for the normalised default: (0 + 60) / 72, about 0.833.
  EXPECT_NEAR(p.GetDefault(true), 60.0 / 72.0, 1e-12);
  EXPECT_EQ(p.GetDisplay(-3.25), "-3.2");  // the step's one decimal
  EXPECT_EQ(p.GetStepCount(), 0);
}

TEST(IParam, ExponentialDoubleFollowsMinTimesRatioToTheNormalised) {
  IParam p;
  p.InitDouble("Buffer", 40.0, 10.0, 1000.0, 1.0, "smp", IParam::ShapeExp());
  EXPECT_NEAR(p.FromNormalized(0.5), 100.0, 1e-9);  // 10 * 100^0.5
  EXPECT_NEAR(p.ToNormalized(100.0), 0.5, 1e-12);
  EXPECT_NEAR(p.FromNormalized(p.ToNormalized(40.0)), 40.0, 1e-9);
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.0), 10.0);
  EXPECT_DOUBLE_EQ(p.FromNormalized(1.0), 1000.0);
}

TEST(IParam, DiscreteKindsRoundToWholeStepsAndShowTheirTexts) {
  IParam b, e, i;
  b.InitBool("Bypass", false);
  e.InitEnum("Mode", 0, {"Send", "Receive"});
  i.InitInt("Port", 9000, 1, 65535);
  EXPECT_EQ(b.GetDisplay(1.0, true), "on");
  EXPECT_EQ(b.GetDisplay(0.0, true), "off");
  EXPECT_EQ(e.GetDisplay(1.0, true), "Receive");
  // 0.4 of the single step between the two entries rounds down to entry 0.
  EXPECT_EQ(e.GetDisplay(0.4, true), "Send");
  EXPECT_EQ(i.GetDisplay(), "9000");
  EXPECT_EQ(b.GetStepCount(), 1);
  EXPECT_EQ(e.GetStepCount(), 1);
  EXPECT_EQ(i.GetStepCount(), 65534);
  // Integers are clamped as well as rounded: 70000 ends at 65535, and 4.6 becomes 5.
  i.Set(70000.0);
  EXPECT_EQ(i.Value(), 65535.0);
  i.Set(4.6);
  EXPECT_EQ(i.Value(), 5.0);
}

TEST(IParam, NonFiniteInputFallsBackToTheDefaultOrTheEdge) {
  IParam p;
  p.InitDouble("Level", 0.0, -60.0, 12.0, 0.1);
  p.Set(std::nan(""));
  EXPECT_EQ(p.Value(), 0.0);
  p.SetNormalized(std::nan(""));
  EXPECT_EQ(p.Value(), 0.0);
  // Infinity still has a direction, so it lands on the upper edge, whereas NaN has none and gives
  // the default.
  p.Set(INFINITY);
  EXPECT_EQ(p.Value(), 12.0);
}

TEST(IParam, DisplayFunctionReplacesTheDefaultText) {
  IParam p;
  p.InitEnum("Bitrate", 0, {"auto", "96"});
  p.SetDisplayFunc([](double v, std::string& text) { text = v == 0 ? "automatic" : "fixed"; });
  EXPECT_EQ(p.GetDisplay(0.0), "automatic");
  EXPECT_EQ(p.GetDisplay(1.0, true), "fixed");
}

TEST(IParam, TextsMapBackToPlainValues) {
  IParam e, d;
  e.InitEnum("Mode", 0, {"Send", "Receive"});
  d.InitDouble("Latency", 200.0, 20.0, 8000.0, 1.0);
  struct Case {
    const IParam* param;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {&e, "Receive", true, 1.0}, {&e, "1", true, 1.0},      {&e, "Later", false, 0.0},
      {&d, "350", true, 350.0},   {&d, "99999", true, 8000.0}, {&d, "", false, 0.0},
      {&d, "nan", false, 0.0},
  };
  for (const auto& c : cases) {
    // No case expects -1, so an output left unwritten cannot pass as a result. After a refusal the
    // value is not checked.
    double value = -1.0;
    EXPECT_EQ(c.param->MapDisplayText(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace iplug
