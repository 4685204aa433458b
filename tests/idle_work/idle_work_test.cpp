// The idle work and the host integration on the plug-in class itself: the
// track label and feed name through both host paths, the host colour and the
// accent, the preset's modified mark, rebuild requests and the size rules.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "plugin/accent_palette.h"
#include "plugin/osmivane.h"
#include "tests/support/channel_context.h"
#include "tests/support/reaper_context.h"

namespace osmivane {
namespace {

using host::NativeColour;
using host::ReaperTrack;
using osmivane::test::Channel;
using osmivane::test::ReaperContext;

std::unique_ptr<Osmivane> NewPlugin() { return std::make_unique<Osmivane>(iplug::InstanceInfo{}); }

std::unique_ptr<Osmivane> PluginOn(ReaperContext* reaper) {
  auto p = NewPlugin();
  EXPECT_EQ(p->initialize(iplug::HostContext(reaper ? reaper->context.Interface() : nullptr)), iplug::kResultOk);
  return p;
}

TEST(TrackLabel, ChannelContextGivesTitleAndFeedName) {
  struct Case {
    std::string name;
    int64_t index;
    const char* label;
    const char* title;
    const char* feed;
  } cases[] = {
      {"Vocals", 3, "#3: Vocals", "#3: Vocals", "Vocals"},
      {"", 3, "", "OSMIVANE", "Osmivane"},
      {"Ch\u00F6r \u00B7 2", 12, "#12: Ch\u00F6r \u00B7 2", "#12: Ch\u00F6r \u00B7 2", "Ch\u00F6r \u00B7 2"},
  };
  for (const Case& c : cases) {
    auto p = PluginOn(nullptr);
    p->SetChannelContext(Channel(c.name, c.index));
    p->OnIdle();
    EXPECT_EQ(p->TrackLabel(), c.label);
    EXPECT_EQ(p->TitleText(), c.title);
    EXPECT_EQ(p->FeedNameFromHost(), c.feed);
  }
}

TEST(TrackLabel, ReaperTrackGivesTitleAndFeedName) {
  struct Case {
    const char* what;
    std::string trackName;
    bool nameFails;
    bool hasTrack;
    bool offerName;
    bool offerValue;
    const char* label;
    const char* feed;
  } cases[] = {
      {"named track", "Drums", false, true, true, true, "#5: Drums", "Drums"},
      {"unnamed track", "", false, true, true, true, "#5", "Osmivane"},
      {"name call fails", "Drums", true, true, true, true, "#2: Bus", "Osmivane"},
      {"no track", "Drums", false, false, true, true, "#2: Bus", "Bus"},
      {"no name function", "Drums", false, true, false, true, "#2: Bus", "Bus"},
      {"no value function", "Drums", false, true, true, false, "#2: Bus", "Drums"},
  };
  for (const Case& c : cases) {
    std::set<std::string> withheld;
    if (!c.offerName) withheld.insert("GetSetMediaTrackInfo_String");
    if (!c.offerValue) withheld.insert("GetMediaTrackInfo_Value");
    ReaperContext reaper({c.hasTrack, c.trackName, c.nameFails, 5.0, 0}, withheld);
    auto p = PluginOn(&reaper);
    p->SetChannelContext(Channel("Bus", 2));
    p->OnIdle();
    EXPECT_EQ(p->TrackLabel(), c.label) << c.what;
    EXPECT_EQ(p->FeedNameFromHost(), c.feed) << c.what;
  }
}

TEST(TrackLabel, FollowsRenamesAndLongNamesStayBounded) {
  ReaperContext reaper({true, "First", false, 1.0, 0});
  auto p = PluginOn(&reaper);
  p->OnIdle();
  EXPECT_EQ(p->TrackLabel(), "#1: First");
  reaper.reaper.SetName(std::string(600, 'x'));  // the host hands out at most 511 bytes
  reaper.reaper.SetNumber(1e300);                // a number no int holds
  p->OnIdle();
  EXPECT_EQ(p->TrackLabel(), "#0: " + std::string(511, 'x'));
}

// Text cut to a byte count ends on a character, so the editor and the host
// are never handed broken UTF-8.
TEST(TrackLabel, LongNamesAreCutOnCharacterBoundaries) {
  std::string e300;
  for (int i = 0; i < 300; ++i) e300 += "\xC3\xA9";  // 600 bytes of two-byte characters
  std::string e255;
  for (int i = 0; i < 255; ++i) e255 += "\xC3\xA9";
  std::string e277;
  for (int i = 0; i < 277; ++i) e277 += "\xC3\xA9";

  ReaperContext reaper({true, e300, false, 1.0, 0});  // the host cuts it to 511 bytes, inside a character
  auto onReaper = PluginOn(&reaper);
  onReaper->OnIdle();
  EXPECT_EQ(onReaper->TrackLabel(), "#1: " + e255);
  EXPECT_EQ(onReaper->FeedNameFromHost(), e255);

  auto onChannel = PluginOn(nullptr);
  std::string longName = e300 + e300;  // the label holds at most 559 bytes
  onChannel->SetChannelContext(Channel(longName, 3));
  onChannel->OnIdle();
  EXPECT_EQ(onChannel->TrackLabel(), "#3: " + e277);
}

TEST(HostColour, ReaperOwnColourElseChannelColourElseNone) {
  struct Case {
    const char* what;
    bool reaper;
    uint32_t native;
    bool offerColour;
    uint32_t channelArgb;
    int expected;
  } cases[] = {
      {"REAPER own colour", true, NativeColour(0x0A141E), true, 0xFF336699, 0x0A141E},
      {"REAPER default colour", true, 0x00123456, true, 0xFF336699, 0x336699},
      {"REAPER without ColorFromNative", true, NativeColour(0x0A141E), false, 0x80336699, 0x336699},
      {"channel colour", false, 0, true, 0xFF336699, 0x336699},
      {"channel colour with zero alpha", false, 0, true, 0x00336699, -1},
      {"nothing", false, 0, true, 0, -1},
  };
  for (const Case& c : cases) {
    ReaperTrack track;
    track.nativeColour = c.native;
    ReaperContext reaper(track, c.offerColour ? std::set<std::string>{} : std::set<std::string>{"ColorFromNative"});
    auto p = PluginOn(c.reaper ? &reaper : nullptr);
    iplug::ChannelContext channel = Channel("", 1, c.channelArgb);
    channel.hasColour = true;
    p->SetChannelContext(channel);
    EXPECT_EQ(p->HostColour(), c.expected) << c.what;
  }
}

TEST(Accent, PaletteAndHostColourBrightness) {
  struct Case {
    int index;
    int host;
    iplug::IColor expected;
  } cases[] = {
      {5, -1, {255, 21, 232, 121}},        // no host colour: the entry's own
      {5, 0x000000, {255, 21, 232, 121}},  // black: no light to keep
      {5, 0xFFFFFF, {255, 200, 200, 200}},
      {5, 0x0A0A0A, {255, 47, 47, 47}},
      {5, 0x336699, {255, 51, 102, 153}},  // already readable: unchanged
      {2, 0xFFFFFF, {255, 255, 122, 0}},   // a fixed entry ignores the host
      {9, -1, {255, 21, 232, 121}},
      {-3, -1, {255, 21, 232, 121}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccentColour(c.index, c.host, 255), c.expected) << c.index << " " << std::hex << c.host;
  }
  EXPECT_EQ(AccentColour(4, -1, 40), (iplug::IColor{40, 134, 0, 255}));
  EXPECT_STREQ(AccentPalette[5].name, "DAW color");
}

TEST(Accent, PluginAccentFollowsTheTrackOnlyOnDawColour) {
  auto p = PluginOn(nullptr);
  p->SetChannelContext(Channel("", 1, 0xFFFFFFFF));
  EXPECT_EQ(p->AccentColor(128), (iplug::IColor{128, 200, 200, 200}));
  p->OnIdle();
  EXPECT_EQ(p->FollowedHostColour(), 0xFFFFFF);

  p->SetAccentIndex(1);
  p->SetChannelContext(Channel("", 1, 0xFF102030));
  p->OnIdle();
  EXPECT_EQ(p->AccentColor(255), (iplug::IColor{255, 233, 21, 90}));
  EXPECT_EQ(p->FollowedHostColour(), 0xFFFFFF);  // not followed while another accent is chosen
}

// Restores a state carrying a preset name, with "SRT level" at 1.0, and lets
// the idle work take its snapshot.
std::unique_ptr<Osmivane> PluginWithPreset(const std::string& presetName) {
  auto p = NewPlugin();
  iplug::IByteChunk chunk;
  const int32_t header[] = {0x51564B31, 1, 0, 880, 562};
  for (int32_t v : header) chunk.Put(&v);
  chunk.PutStr(presetName);
  const int32_t modified = 0, count = kNumParams;
  chunk.Put(&modified);
  chunk.Put(&count);
  for (int i = 0; i < kNumParams; ++i) {
    const double value = i == kSrtLevel ? 1.0 : p->GetParam(i)->GetDefault();
    chunk.Put(&value);
  }
  EXPECT_GT(p->UnserializeState(chunk, 0), 0);
  p->OnIdle();
  return p;
}

TEST(PresetModified, MarksOnlyChangesBeyondTheTolerance) {
  struct Case {
    double nudge;
    const char* preset;
    bool modified;
  } cases[] = {{1e-7, "Live", false}, {2e-6, "Live", true}, {-2e-6, "Live", true}, {0.5, "", false}};
  for (const Case& c : cases) {
    auto p = PluginWithPreset(c.preset);
    EXPECT_FALSE(p->PresetModified());
    p->GetParam(kSrtLevel)->Set(1.0 + c.nudge);
    p->OnIdle();
    EXPECT_EQ(p->PresetModified(), c.modified) << c.nudge << " '" << c.preset << "'";
  }
}

TEST(PresetModified, MarkStaysUntilTheNextSnapshot) {
  auto p = PluginWithPreset("Live");
  p->GetParam(kSrtPort)->Set(9001);
  p->OnIdle();
  ASSERT_TRUE(p->PresetModified());
  p->GetParam(kSrtPort)->Set(9000);  // back to the preset's value: still marked
  p->OnIdle();
  EXPECT_TRUE(p->PresetModified());
  p->ResetPresetMarks(false);
  p->OnIdle();
  EXPECT_FALSE(p->PresetModified());
}

TEST(Rebuild, LayoutParametersAskAndTheIdleWorkConsumesWithoutEditor) {
  auto p = NewPlugin();
  p->OnIdle();
  for (int param : {kMode, kSrtMode, kSrtCodec}) {
    p->OnParamChangeUI(param, iplug::kHost);
    EXPECT_TRUE(p->RebuildPending()) << param;  // nothing built yet: every layout value differs
    p->OnIdle();
    EXPECT_FALSE(p->RebuildPending()) << param;
  }
  for (int param : {kNdiLevel, kSrtPort, kReceiveFrom}) {
    p->OnParamChangeUI(param, iplug::kUI);
    EXPECT_FALSE(p->RebuildPending()) << param;
  }
}

// The editor's setters and pasted addresses change parameters from the
// interface side; a new "Mode" must still bring the new layout.
TEST(Rebuild, AModeChangeSentFromTheInterfaceAsksForTheNewLayout) {
  auto p = NewPlugin();
  p->OnIdle();
  ASSERT_FALSE(p->RebuildPending());
  p->SendParameterValueFromUI(kMode, 1.0);
  EXPECT_TRUE(p->RebuildPending());
  p->OnIdle();
  ASSERT_FALSE(p->RebuildPending());
  p->SetParameterAndInformHost(kMode, 0.0);
  EXPECT_TRUE(p->RebuildPending());
}

TEST(EditorSize, ConstraintCases) {
  struct Case {
    float scale;
    int width, height;
    int expectedWidth, expectedHeight;
    bool ok;
  } cases[] = {
      {1, 1000, 1000, 1000, 639, false},
      {1, 880, 562, 880, 562, true},
      {1, 1760, 1124, 1760, 1124, true},
      {1, 3520, 2248, 1760, 1124, false},
      {1, 5000, 300, 672, 429, false},
      {2, 3520, 2248, 3520, 2248, true},
      {2, 4000, 3000, 3520, 2248, false},
      {2, 3520, 2288, 3520, 2248, false},
      {0.5f, 3520, 2248, 1760, 1124, false},
  };
  for (const Case& c : cases) {
    auto p = NewPlugin();
    p->SetScreenScale(c.scale);
    int w = c.width, h = c.height;
    EXPECT_EQ(p->ConstrainEditorResize(w, h), c.ok) << c.scale << ": " << c.width << "x" << c.height;
    EXPECT_EQ(w, c.expectedWidth) << c.scale << ": " << c.width << "x" << c.height;
    EXPECT_EQ(h, c.expectedHeight) << c.scale << ": " << c.width << "x" << c.height;
  }
}

TEST(InfoLine, TextAndNoEditorToShowItIn) {
  auto p = NewPlugin();
  EXPECT_EQ(p->InfoLineText(), "Osmivane 0.6.3 \u00B7 0 samples latency");
  p->OnIdle();
  EXPECT_EQ(p->InfoLine(), "");  // only an editor's information line takes it
}

// A host calling setState on its main thread while the idle work runs on
// the UI thread: the plug-in's own state must be race-free without any lock
// of the binding's (run under ThreadSanitizer).
TEST(Threads, StateRestoresRaceNothingWithTheIdleWork) {
  auto p = PluginWithPreset("Live");
  iplug::IByteChunk saved;
  ASSERT_TRUE(p->SerializeState(saved));
  std::atomic<bool> done{false};
  std::thread ui([&] {
    while (!done.load()) {
      p->OnIdle();
      (void)p->PresetModified();
      (void)p->AccentColor(255);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    p->GetParam(kSrtLevel)->Set(1.0 + (i % 3) * 0.25);
    p->SetChannelContext(Channel("Track " + std::to_string(i % 7), i % 7, 0xFF000000u | static_cast<uint32_t>(i)));
    SendSettings texts{"h", "id", "pw"};
    texts.srtHost += std::to_string(i);
    p->SetSendSettings(texts);
    p->SetAccentIndex(i % 6);
    p->OnParamChangeUI(kMode, iplug::kHost);
    ASSERT_GT(p->UnserializeState(saved, 0), 0);
    iplug::IByteChunk again;
    ASSERT_TRUE(p->SerializeState(again));
  }
  done.store(true);
  ui.join();
  p->OnIdle();
  EXPECT_EQ(p->CurrentPresetName(), "Live");
}

}  // namespace
}  // namespace osmivane
