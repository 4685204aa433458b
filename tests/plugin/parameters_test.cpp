/*
 * Pins down the parameter table and the conversions between plain, normalized and displayed values
 * that hosts and saved states depend on. The parameter tests each build their own plug-in with no
 * host attached, so a value changed in one does not reach another. Texts are checked both on the
 * parameter objects and through the host's UTF-16 call. The last test covers the static scale
 * calculation, which needs no instance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/send_tap.h"
#include "plugin/osmivane.h"

namespace osmivane {
namespace {

// One row of the table, with default and limits in plain units rather than normalized ones. The
// parameter is looked up by the row's index, so rows could stand in another order.
struct Expected {
  int index;
  const char* name;
  double defaultValue, minValue, maxValue;
  const char* label;
  const char* defaultText;
};

// The parameter table as hosts and state chunks rely on it.
const Expected kTable[] = {
    {kBypass, "Bypass", 0, 0, 1, "", "off"},
    {kNdi, "NDI", 1, 0, 1, "", "on"},
    {kNdiLevel, "NDI level", 0, -60, 12, "dB", "0.0"},
    {kNdiBuffer, "NDI buffer", 40, 10, 1000, "smp", "40 ms \u00b7 1764"},
    {kSrt, "SRT", 0, 0, 1, "", "off"},
    {kSrtMode, "SRT mode", 0, 0, 1, "", "Caller"},
    {kSrtCodec, "SRT codec", 0, 0, 1, "", "AAC"},
    {kSrtBitrate, "SRT bitrate", 0, 0, 4, "", "auto 192 kbps"},
    {kSrtPort, "SRT port", 9000, 1, 65535, "", "9000"},
    {kSrtLatency, "SRT latency", 200, 20, 8000, "ms", "200"},
    {kSrtLevel, "SRT level", 0, -60, 12, "dB", "0.0"},
    {kSrtBuffer, "SRT buffer", 40, 10, 1000, "smp", "40 ms \u00b7 1764"},
    {kMode, "Mode", 0, 0, 1, "", "Send"},
    {kReceiveFrom, "Receive from", 0, 0, 1, "", "NDI"},
    {kReceiveLevel, "Receive level", 0, -60, 12, "dB", "0.0"},
    {kReceiveBuffer, "Receive buffer", 80, 10, 1000, "smp", "80 ms \u00b7 3528"},
    {kReceiveSrtMode, "Receive SRT mode", 0, 0, 1, "", "Caller"},
    {kReceiveSrtPort, "Receive SRT port", 9000, 1, 65535, "", "9000"},
    {kReceiveSrtLatency, "Receive SRT latency", 200, 20, 8000, "ms", "200"},
    {kReceiveSrtTrack, "Receive SRT track", 1, 1, 8, "", "1"},
    {kChannels, "Channels", 0, 0, 5, "", "Track"},
    {kPlayChannels, "Play channels", 0, 0, 8, "", "0"},
};

// Takes the path of a VST3 host: a normalized value goes in and UTF-16 text comes out in a buffer
// of 128 units, converted to UTF-8 so that tests can compare plain strings.
std::string ParamString(Osmivane& plug, uint32_t id, double normalized) {
  char16_t text[128];
  EXPECT_EQ(plug.getParamStringByValue(id, normalized, text), iplug::kResultOk);
  return iplug::Utf16ToUtf8(text, 128);
}

TEST(Parameters, TableMatchesWhatHostsAndStateRelyOn) {
  Osmivane plug(iplug::InstanceInfo{});
  // The loop below visits just the rows of the table, so an added parameter would go unnoticed
  // without this count.
  ASSERT_EQ(plug.NParams(), 22);
  for (const auto& e : kTable) {
    const iplug::IParam* p = plug.GetParam(e.index);
    EXPECT_STREQ(p->GetName(), e.name);
    EXPECT_EQ(p->GetDefault(), e.defaultValue) << e.name;
    EXPECT_EQ(p->GetMin(), e.minValue) << e.name;
    EXPECT_EQ(p->GetMax(), e.maxValue) << e.name;
    EXPECT_STREQ(p->GetLabel(), e.label);
    // Buffer texts depend on the sample rate: 40 ms at 44100 Hz are 40 * 44.1 = 1764 samples, 80
    // ms are 3528.
    EXPECT_EQ(p->GetDisplay(), e.defaultText) << e.name;  // framework's default rate 44100
  }
}

TEST(Parameters, HostStringsComeFromTheDisplayFunctions) {
  Osmivane plug(iplug::InstanceInfo{});
  // Moves the sample counts in buffer texts: 40 ms are now 40 * 48 = 1920 samples instead of 1764.
  plug.SetSampleRate(48000.0);
  EXPECT_EQ(ParamString(plug, kMode, 1.0), "Receive");
  // Normalized 0 is the minimum of -60 dB, which is shown as silence and not as a number.
  EXPECT_EQ(ParamString(plug, kNdiLevel, 0.0), "-inf");
  EXPECT_EQ(ParamString(plug, kReceiveBuffer, plug.GetParam(kReceiveBuffer)->ToNormalized(40.0)),
            "40 ms \u00b7 1920");
  // Normalized 0 is step 0, the automatic choice, whose text also tells the resulting rate;
  // normalized 1 is step 4, a fixed 192 kbps.
  EXPECT_EQ(ParamString(plug, kSrtBitrate, 0.0), "auto 192 kbps");
  EXPECT_EQ(ParamString(plug, kSrtBitrate, 1.0), "192 kbps");
  EXPECT_EQ(ParamString(plug, kBypass, 1.0), "on");
  // Bypass answers to the wrapper's own ID as well as to its table index.
  EXPECT_EQ(ParamString(plug, iplug::IPlugVST3::kBypassParamId, 1.0), "on");
  char16_t text[128];
  EXPECT_NE(plug.getParamStringByValue(999, 0.0, text), iplug::kResultOk);
}

TEST(Parameters, AutoBitrateShowsNinetySixAfterAMonoBlock) {
  Osmivane plug(iplug::InstanceInfo{});
  plug.SrtSendTap().Enable();
  // The block is silent and just four frames long, and the text still changes from the 192 kbps of
  // a fresh plug-in.
  double samples[4] = {};
  const double* inputs[1] = {samples};
  plug.SrtSendTap().Write(inputs, 1, 4, 1.0f);
  EXPECT_EQ(ParamString(plug, kSrtBitrate, 0.0), "auto 96 kbps");
}

TEST(Parameters, ExponentialParametersUseMinTimesRatio) {
  Osmivane plug(iplug::InstanceInfo{});
  // Halfway lies the geometric mean, min * (max / min)^0.5: for the latency 20 * 400^0.5 = 400 ms,
  // for the buffer 10 * 100^0.5 = 100 ms.
  EXPECT_NEAR(plug.GetParam(kSrtLatency)->FromNormalized(0.5), 20.0 * std::sqrt(400.0), 1e-9);
  EXPECT_NEAR(plug.GetParam(kNdiBuffer)->FromNormalized(0.5), 100.0, 1e-9);
}

TEST(Parameters, ReadingRulesTruncateAndSwitchAtOneHalf) {
  Osmivane plug(iplug::InstanceInfo{});
  // The threshold itself belongs to on: 0.49 still reads as off.
  plug.GetParam(kBypass)->SetNormalized(0.49);
  EXPECT_FALSE(plug.IsOn(kBypass));
  plug.GetParam(kBypass)->SetNormalized(0.5);
  EXPECT_TRUE(plug.IsOn(kBypass));
  plug.GetParam(kMode)->SetNormalized(1.0);
  EXPECT_EQ(plug.IntValue(kMode), 1);
}

TEST(Parameters, ParameterValuesListsEveryPlainValueInOrder) {
  Osmivane plug(iplug::InstanceInfo{});
  plug.GetParam(kSrtPort)->Set(1234);
  const auto values = plug.ParameterValues();
  // Stops the test on a wrong size, since the indexed reads below would run past a shorter vector.
  ASSERT_EQ(values.size(), 22u);
  EXPECT_EQ(values[kSrtPort], 1234.0);
  EXPECT_EQ(values[kReceiveBuffer], 80.0);
}

TEST(Parameters, SetParameterAndInformHostSetsThePlainValue) {
  Osmivane plug(iplug::InstanceInfo{});
  plug.SetParameterAndInformHost(kReceiveSrtLatency, 350.0);  // no host: still set
  EXPECT_NEAR(plug.Value(kReceiveSrtLatency), 350.0, 1e-9);
}

TEST(EditorScale, LargestScaleThatFitsTheLayout) {
  // The expected values follow the smaller of width / 880 and height / 562, divided by the third
  // argument: 1760 by 562 gives min(2, 1) = 1, and a third argument of 2 turns 1 into 0.5. A width
  // of zero gives 1 instead of 0.
  EXPECT_FLOAT_EQ(Osmivane::EditorScale(880, 562, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Osmivane::EditorScale(1760, 1124, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(Osmivane::EditorScale(1760, 562, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(Osmivane::EditorScale(880, 562, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(Osmivane::EditorScale(0, 562, 1.0f), 1.0f);
}

}  // namespace
}  // namespace osmivane
