// The editor's bindings over a plug-in with seeded settings: the accent
// setter, pasted srt:// addresses and typed numbers in the fields, preset
// names that have left the folder, the meters' channel counts, the shades,
// the passphrase reveal, and a dropout reset racing the receiver's count
// (run under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "editor/bindings/editor_bindings.h"
#include "editor/preset_bar_bindings.h"
#include "plugin/osmivane.h"
#include "tests/presets/preset_home.h"

namespace osmivane::editor_test {
namespace {

namespace b = bindings;

// What the host hears: "b", "p" and "e" with the parameter index, in order.
#pragma GCC diagnostic push
// GCC 12 misreads libstdc++'s front insert in "b" + text (a known false positive).
#pragma GCC diagnostic ignored "-Wrestrict"
struct HostEdits final : iplug::HostEditSink {
  // Only the kind of call and the index are kept; PerformEdit drops its value, so the tests read
  // values back from the plug-in.
  std::vector<std::string> calls;
  void BeginEdit(uint32_t id) override { calls.push_back("b" + std::to_string(id)); }
  void PerformEdit(uint32_t id, double) override { calls.push_back("p" + std::to_string(id)); }
  void EndEdit(uint32_t id) override { calls.push_back("e" + std::to_string(id)); }
};
#pragma GCC diagnostic pop

// Gives each test its own plug-in with known texts on both sides. The "keep-" and "send-" values
// differ from each other, so a setter that overwrites a neighbouring field or the wrong side shows
// up.
class Bindings : public testing::Test {
 protected:
  Bindings() {
    p.GetParam(kNdi)->Set(0.0);
    p.SetHostEditSink(&edits);
    p.SetReceiveSettings({"", "old.example", "keep-id", "keep-passphrase"});
    p.SetSendSettings({"send.example", "send-id", "send-passphrase"});
  }
  // edits is declared after p and is therefore destroyed first; detaching it here keeps p from
  // holding a pointer to a dead sink during its own destruction.
  ~Bindings() override { p.SetHostEditSink(nullptr); }
  Osmivane p{iplug::InstanceInfo{}};
  HostEdits edits;
};

// Index 6 lies past the last accent and wraps to 0. Choosing 0 again, or a negative index, must
// not ask for a rebuild.
TEST_F(Bindings, AccentAboveTheLastBecomesTheFirstAndTheSameAccentRebuildsNothing) {
  b::AccentIndexSetter(&p)(6);
  EXPECT_EQ(b::AccentIndexGetter(&p)(), 0);
  EXPECT_TRUE(p.RebuildPending());
  p.OnIdle();  // no editor: the request is consumed
  // This check means something only because OnIdle has just cleared the first request; otherwise
  // the old one would still be pending.
  b::AccentIndexSetter(&p)(0);
  EXPECT_FALSE(p.RebuildPending());
  b::AccentIndexSetter(&p)(-1);
  EXPECT_FALSE(p.RebuildPending());
}

// One pasted text lands in two places: the host goes into the receive settings, the port and
// latency into parameters. The address names no stream id or passphrase, so the seeded ones must
// survive.
TEST_F(Bindings, PastedAddressInTheReceiveHostSetsHostPortAndLatencyAndKeepsTheRest) {
  b::ReceiveTextSetter(&p, b::ReceiveText::kHost)("srt://studio.example:9001?latency=500");
  const ReceiveSettings s = p.GetReceiveSettings();
  EXPECT_EQ(s.srtHost, "studio.example");
  EXPECT_EQ(p.IntValue(kReceiveSrtPort), 9001);
  EXPECT_EQ(p.IntValue(kReceiveSrtLatency), 500);
  EXPECT_EQ(s.srtStreamId, "keep-id");
  EXPECT_EQ(s.srtPassphrase, "keep-passphrase");
  EXPECT_EQ(b::ReceiveTextGetter(&p, b::ReceiveText::kHost)(), "studio.example");
}

TEST_F(Bindings, PlainHostNameReplacesOnlyTheHost) {
  // Read beforehand, so the test does not depend on the default port.
  const int port = p.IntValue(kSrtPort);
  b::SendTextSetter(&p, b::SendText::kHost)("other.example");
  const SendSettings s = p.GetSendSettings();
  EXPECT_EQ(s.srtHost, "other.example");
  EXPECT_EQ(s.srtStreamId, "send-id");
  EXPECT_EQ(s.srtPassphrase, "send-passphrase");
  EXPECT_EQ(p.IntValue(kSrtPort), port);
  // The host name is a setting, not a parameter, so the host hears of no edit.
  EXPECT_TRUE(edits.calls.empty());
}

TEST_F(Bindings, StreamIdAndPassphraseAreStoredAsTyped) {
  b::SendTextSetter(&p, b::SendText::kPassphrase)("srt://not-an-address");
  b::ReceiveTextSetter(&p, b::ReceiveText::kStreamId)(" spaced id ");
  EXPECT_EQ(p.GetSendSettings().srtPassphrase, "srt://not-an-address");
  EXPECT_EQ(p.GetReceiveSettings().srtStreamId, " spaced id ");
}

struct TypedCase {
  const char* typed;
  int expected;  // -1: unchanged, no gesture
};

class TypedLatency : public Bindings, public testing::WithParamInterface<TypedCase> {};

// A unit after the number is ignored, so "250 ms" gives 250. Numbers out of range are moved to the
// nearest limit: "5" becomes 20 and "99999" becomes 8000. Text without a number changes nothing
// and opens no gesture.
TEST_P(TypedLatency, SetsTheNumberWithinTheRangeInOneGesture) {
  const int before = p.IntValue(kSrtLatency);
  b::ParamTextSetter(&p, kSrtLatency)(GetParam().typed);
  if (GetParam().expected < 0) {
    EXPECT_EQ(p.IntValue(kSrtLatency), before);
    EXPECT_TRUE(edits.calls.empty());
  } else {
    EXPECT_EQ(p.IntValue(kSrtLatency), GetParam().expected);
    // 9 is the index of kSrtLatency. The full list is compared, so a second perform or a missing
    // end fails too.
    EXPECT_EQ(edits.calls, (std::vector<std::string>{"b9", "p9", "e9"}));
    EXPECT_EQ(b::ParamTextGetter(&p, kSrtLatency)(), std::to_string(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedLatency,
                         testing::Values(TypedCase{"250 ms", 250}, TypedCase{"5", 20}, TypedCase{"99999", 8000},
                                         TypedCase{"fast", -1}, TypedCase{"", -1}));

// "Morning" was never saved, as if its file had vanished while the menu still showed it. Loading
// or deleting it must leave the current name, the list and the host untouched.
TEST_F(Bindings, PresetNamesNoLongerInTheFolderDoNothing) {
  test::PresetHome home;
  p.SavePreset("Evening", false);
  const std::string current = p.CurrentPresetName();
  // Forgets any edits made so far, so that only calls from the preset bar are counted below.
  edits.calls.clear();
  const auto bar = PresetBarBindings(p);
  bar.loadUserPreset("Morning");
  bar.deleteUserPreset("Morning");
  EXPECT_EQ(p.CurrentPresetName(), current);
  EXPECT_EQ(bar.userPresetNames(), (std::vector<std::string>{"Evening"}));
  EXPECT_TRUE(edits.calls.empty());
  // The same call with a name that does exist removes it, which shows that the deletion above did
  // nothing because of the name.
  bar.deleteUserPreset("Evening");
  EXPECT_TRUE(bar.userPresetNames().empty());
}

struct PeaksCase {
  int outputs;
  double channels;  // "Channels": 0 Track, 1 "1", ...
  int count;
};

class ReceivePeaks : public Bindings, public testing::WithParamInterface<PeaksCase> {};

// The smaller of outputs and group wins: 8 outputs with choice 3 show 4 meters, while 2 outputs
// with choice 5 stay at 2. Track takes all outputs, and with no outputs at all one meter remains.
TEST_P(ReceivePeaks, CountTheOutputsLoweredToTheGroup) {
  p.SetChannelConnections(GetParam().outputs, GetParam().outputs);
  p.GetParam(kChannels)->Set(GetParam().channels);
  EXPECT_EQ(b::ReceivePeaks(&p)().second, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReceivePeaks,
                         testing::Values(PeaksCase{2, 0, 2}, PeaksCase{2, 1, 1}, PeaksCase{8, 3, 4},
                                         PeaksCase{0, 0, 1}, PeaksCase{2, 5, 2}));

// The first three are the switches as set, the last two the shades expected for them.
struct ShadeCase {
  bool ndi, srt, bypass;
  bool ndiShade, srtShade;
};

class Shades : public Bindings, public testing::WithParamInterface<ShadeCase> {};

// A column is grey when its own switch is off. In the last case both are off but bypass is on:
// neither column is grey and only the bypass shade shows, so the shades never stack.
TEST_P(Shades, GreyAColumnOnlyWhileNotBypassed) {
  const ShadeCase c = GetParam();
  p.GetParam(kNdi)->Set(c.ndi);
  p.GetParam(kSrt)->Set(c.srt);
  p.GetParam(kBypass)->Set(c.bypass);
  EXPECT_EQ(b::NdiSectionShade(&p)(), c.ndiShade);
  EXPECT_EQ(b::SrtSectionShade(&p)(), c.srtShade);
  EXPECT_EQ(b::BypassShade(&p)(), c.bypass);
}

INSTANTIATE_TEST_SUITE_P(Switches, Shades,
                         testing::Values(ShadeCase{false, false, false, true, true},
                                         ShadeCase{true, false, false, false, true},
                                         ShadeCase{false, true, false, true, false},
                                         ShadeCase{false, false, true, false, false}));

TEST_F(Bindings, ShowHeldRevealsBothPassphrasesAndReleasedMasksThem) {
  EXPECT_FALSE(b::PassphraseShown(&p)());
  b::ShowPassphrase(&p)(true);
  EXPECT_TRUE(b::PassphraseShown(&p)());
  b::ShowPassphrase(&p)(false);
  EXPECT_FALSE(b::PassphraseShown(&p)());
}

// The order matters, as both halves are plain strings: stream id first, then passphrase.
TEST_F(Bindings, ListenPairsAreTheStreamIdAndPassphrase) {
  EXPECT_EQ(b::ReceiveListenPair(&p)(), (std::pair<std::string, std::string>{"keep-id", "keep-passphrase"}));
  EXPECT_EQ(b::SendListenPair(&p)(), (std::pair<std::string, std::string>{"send-id", "send-passphrase"}));
}

// Each setter must finish its begin, perform and end before the next one starts. The expected
// indices follow the order of the calls: channels 20, play channels 21, track 19.
TEST_F(Bindings, ChoicesSetTheirParametersThroughTheHost) {
  b::ChannelsSetter(&p)(3);
  b::PlayChannelsSetter(&p)(2);
  b::TrackSetter(&p)(4);
  EXPECT_EQ(p.IntValue(kChannels), 3);
  EXPECT_EQ(p.IntValue(kPlayChannels), 2);
  EXPECT_EQ(b::TrackGetter(&p)(), 4);
  EXPECT_EQ(edits.calls, (std::vector<std::string>{"b20", "p20", "e20", "b21", "p21", "e21", "b19", "p19", "e19"}));
}

// The SRT receiver's thread counts dropouts while the editor resets them:
// both sides atomic, so ThreadSanitizer sees no race and no count is torn.
TEST_F(Bindings, DropoutResetRacesTheReceiversCount) {
  constexpr int kAdds = 20000;
  std::atomic<bool> go{false};
  // Waits for go, so that the adds do not finish before the resets begin.
  std::thread receiver([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kAdds; ++i) p.Playout().dropouts.fetch_add(1);
  });
  const b::Action reset = b::ReceiveDropoutReset(&p);
  const b::CountGetter count = b::ReceiveDropoutCount(&p);
  go.store(true);
  for (int i = 0; i < 2000; ++i) {
    reset();
    // While both threads run, the exact count is unknown, but it can't pass the number of adds. A
    // count that wrapped below zero would be huge and fail here.
    EXPECT_LE(count(), static_cast<uint32_t>(kAdds));
  }
  // The last reset has to come after the join; an add arriving later would leave the count above
  // 0.
  receiver.join();
  reset();
  EXPECT_EQ(count(), 0u);
}

TEST_F(Bindings, SendDropoutResetsClearTheCounts) {
  b::NdiSendDropoutReset(&p)();
  b::SrtSendDropoutReset(&p)();
  EXPECT_EQ(b::NdiSendDropoutCount(&p)(), 0u);
  EXPECT_EQ(b::SrtSendDropoutCount(&p)(), 0u);
}

}  // namespace
}  // namespace osmivane::editor_test
