// The stream panel's texts over seeded transports: the formatters, the two
// channel dropdowns, FORMAT and DRIFT, the codec notes, the listen row and
// the track list.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/stream_panel_texts.h"
#include "engine/channel_selection.h"
#include "tests/editor_texts/plugin_seed.h"
#include "transport/srt/srt_url.h"

namespace osmivane::editor_texts_test {
namespace {

using Entry = stream_panel::DropdownControl::Entry;
using Shown = stream_panel::DropdownControl::Shown;

// These are macros so that they can be pasted between string literals. The split also ends the hex
// escape: "\x93" and a following "6" in one literal would be read as one longer escape.
#define EN "\xE2\x80\x93"
#define DOT "\xC2\xB7"

std::vector<std::string> Labels(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.label);
  return out;
}

TEST(Formatters, RangesRatesAndPlayingParts) {
  // The arguments are a first channel and a count, so 3 and 4 end at 3 + 4 - 1 = 6. A count of 1
  // or 0 names the first channel alone.
  EXPECT_EQ(ChannelRangeText(3, 4), "3" EN "6");
  EXPECT_EQ(ChannelRangeText(5, 1), "5");
  EXPECT_EQ(ChannelRangeText(5, 0), "5");
  EXPECT_EQ(SampleRateText(48000), "48 kHz");
  EXPECT_EQ(SampleRateText(44100), "44.1 kHz");
  EXPECT_EQ(SampleRateText(std::nan("")), "nan kHz");
  const std::string six = "48 kHz " DOT " 6 channels " DOT " PCM";
  // First channel 3 on two outputs of a six-channel feed gives 3 to 4, put in right behind the
  // channel count.
  EXPECT_EQ(ChannelsPlayingText(six, 3, 2, 6), "48 kHz " DOT " 6 channels, playing 3" EN "4 " DOT " PCM");
  // First channel 0 with a single output means that channels 1 and 2 are folded into it.
  EXPECT_EQ(ChannelsPlayingText(six, 0, 1, 6), "48 kHz " DOT " 6 channels, playing 1" EN "2 folded " DOT " PCM");
  EXPECT_EQ(ChannelsPlayingText(six, 1, 6, 6), six) << "all channels play";
  // The playing part attaches to a spelled-out count such as "6 channels". "stereo" has none, so
  // the text comes back unchanged.
  EXPECT_EQ(ChannelsPlayingText("48 kHz " DOT " stereo", 0, 1, 2), "48 kHz " DOT " stereo") << "no count named";
}

// Seeds a feed being received: SRT with a format text, or NDI.
void SrtFeed(Seeded& s, int channels, int rate = 48000, std::string format = "") {
  // The parameter picks the transport whose feed the texts describe, 1 for SRT and 0 for NDI.
  // Seeding a receiver without it could leave the texts on the other one.
  s.Param(kReceiveFrom, 1);
  srt::TestSeam::Set(s.SrtReceiver(), srt::kSrtRecvReceiving, "127.0.0.1:5000");
  srt::TestSeam::Stream(s.SrtReceiver(), rate, channels, std::move(format), "PCM", {});
}
void NdiFeed(Seeded& s, int channels, int rate = 48000) {
  s.Param(kReceiveFrom, 0);
  ndi::TestSeam::Set(s.NdiReceiver(), ndi::kNdiRecvReceiving);
  ndi::TestSeam::Source(s.NdiReceiver(), rate, channels);
}

TEST(ChannelsDropdown, StereoTrackAskedForEight) {
  Seeded s;
  s.p.SetChannelConnections(2, 2);
  // The parameter holds a choice's place in the list, not a channel count: 3 stands for four
  // channels and 5 for eight. With two connected, the shown text becomes "2 of 8" and its first
  // flag is set.
  s.Param(kChannels, 5);
  EXPECT_EQ(ChannelsShown(s.p), (Shown{"2 of 8", true, false}));
  const std::vector<Entry> entries = ChannelsEntries(s.p);
  // An empty label with id -1 is the separator. Choices wider than the track keep their row, but
  // with id -1 and flag 1. The current choice adds 4, so the row for eight carries 1 + 4 = 5.
  const std::vector<Entry> expected = {
      {"Track " DOT " 2", 0, 0}, {"", -1, 0}, {"1", 1, 0}, {"2", 2, 0}, {"4 " DOT " the track has 2", -1, 1},
      {"6 " DOT " the track has 2", -1, 1}, {"8 " DOT " the track has 2", -1, 5}};
  // This has to stop the test on a mismatch, because the loop indexes both lists by the size of
  // one.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].label, expected[i].label);
    EXPECT_EQ(entries[i].id, expected[i].id) << entries[i].label;
    EXPECT_EQ(entries[i].flags, expected[i].flags) << entries[i].label;
  }
}

TEST(ChannelsDropdown, TrackShowsTheConnectedCountAndAChoiceShowsItself) {
  Seeded s;
  s.p.SetChannelConnections(6, 6);
  EXPECT_EQ(ChannelsShown(s.p), (Shown{"Track " DOT " 6", false, false}));
  // Track is the choice in force here, so its row carries 4 alone.
  EXPECT_EQ(ChannelsEntries(s.p).front().flags, 4);
  s.Param(kChannels, 3);
  EXPECT_EQ(ChannelsShown(s.p), (Shown{"4", false, false}));
  // With nothing connected the count is still shown as 1, not 0.
  s.p.SetChannelConnections(0, 0);
  s.Param(kChannels, 0);
  EXPECT_EQ(ChannelsShown(s.p), (Shown{"Track " DOT " 1", false, false})) << "at least one";
}

TEST(PlayChannels, NoFeedYetListsThePositionsOfEight) {
  Seeded s;
  s.p.SetChannelConnections(2, 2);
  s.Param(kChannels, 2);
  const std::vector<Entry> entries = PlayChannelEntries(s.p);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].label, "No feed yet: by position");
  // Flag 2 marks a heading, unlike the 1 of a row that does not fit and the 4 of the current
  // choice.
  EXPECT_EQ(entries[0].flags, 2);
  // Without a feed the list is built as if eight channels arrived; the added 1 is the heading row.
  EXPECT_EQ(entries.size(), SelectableFirstChannels(2, 8).size() + 1);
  EXPECT_EQ(ReceiveFormatText(s.p), "\xE2\x80\x94");
  EXPECT_EQ(DriftText(s.p), "\xE2\x80\x94");
}

// One row of the table: the host's output count, the two parameters, the channel count of the SRT
// feed, and what the dropdown has to show for them.
struct PlayCase {
  const char* what;
  int outputs, channelsParam, playChannels, feed;
  Shown shown;
  // Only the end of the list is compared, so an empty tail leaves the entries unchecked.
  std::vector<std::string> tail;  // the last entries' labels
};

// The fixture shares its name with the function under test and hides it inside the test body,
// which is why the call there is written with its namespace.
class PlayChannelsShown : public ::testing::TestWithParam<PlayCase> {};

TEST_P(PlayChannelsShown, AgainstTheFeed) {
  const PlayCase& c = GetParam();
  Seeded s;
  s.p.SetChannelConnections(2, c.outputs);
  s.Param(kChannels, c.channelsParam).Param(kPlayChannels, c.playChannels);
  SrtFeed(s, c.feed);
  EXPECT_EQ(osmivane::PlayChannelsShown(s.p), c.shown);
  const std::vector<std::string> labels = Labels(PlayChannelEntries(s.p));
  // The next line steps back from the end by the tail's length, which would pass the beginning if
  // the list were shorter.
  ASSERT_GE(labels.size(), c.tail.size());
  EXPECT_EQ(std::vector<std::string>(labels.end() - static_cast<long>(c.tail.size()), labels.end()), c.tail);
}

#pragma GCC diagnostic push
// GCC 12 misreads the cleanup of these strings' temporaries (a known false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::vector<PlayCase> PlayCases() {
  // First channel 7 on two outputs needs channels 7 and 8. A feed of eight has them as its last
  // pair. A feed of four does not, so the choice is kept at the end of the list, behind a
  // separator and a heading, and the shown text sets its first flag. A pair that covers the whole
  // feed sets the second flag instead.
  return {
    {"EightChannelFeed", 2, 2, 7, 8, {"7" EN "8", false, false}, {"7" EN "8"}},
    {"PastAFourChannelFeed", 2, 2, 7, 4, {"7" EN "8 " DOT " not in this feed", true, false},
     {"", "Remembered, not in this feed", "7" EN "8"}},
    {"WholeStereoFeed", 2, 2, 1, 2, {"1" EN "2 " DOT " all of this feed", false, true}, {}},
    {"FoldedFromSix", 1, 1, 0, 6, {"1" EN "2, folded to one", false, false}, {}},
  };
}
#pragma GCC diagnostic pop

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// a new case's first field must follow that.
INSTANTIATE_TEST_SUITE_P(Cases, PlayChannelsShown, ::testing::ValuesIn(PlayCases()),
                         [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.what); });

TEST(FormatLine, NdiTextsNameRateAndLayout) {
  Seeded s;
  s.p.SetChannelConnections(2, 2);
  NdiFeed(s, 2);
  EXPECT_EQ(ReceiveFormatText(s.p), "48 kHz " DOT " stereo " DOT " NDI\xC2\xAE audio");
  NdiFeed(s, 1, 44100);
  EXPECT_EQ(ReceiveFormatText(s.p), "44.1 kHz " DOT " mono " DOT " NDI\xC2\xAE audio");
  // The text names all 16 channels of the source, while the count used for choosing channels stops
  // at 8.
  NdiFeed(s, 16);
  s.Param(kPlayChannels, 3);
  EXPECT_EQ(ReceiveFormatText(s.p), "48 kHz " DOT " 16 channels, playing 3" EN "4 " DOT " NDI\xC2\xAE audio");
  EXPECT_EQ(FeedChannels(s.p), 8) << "capped";
}

TEST(FormatLine, SrtTextIsTheTrackFormatWithThePlayingPart) {
  Seeded s;
  s.p.SetChannelConnections(2, 2);
  s.Param(kPlayChannels, 5);
  // The format text given by the stream is kept as it is, and only the playing part is added after
  // its count. First channel 5 on two outputs gives 5 to 6.
  SrtFeed(s, 6, 48000, "PCM " DOT " 48 kHz " DOT " 6 channels");
  EXPECT_EQ(ReceiveFormatText(s.p), "PCM " DOT " 48 kHz " DOT " 6 channels, playing 5" EN "6");
}

// A measured drift with the rates of source and host. When receiving is false the text is a dash,
// whatever the other fields hold.
struct DriftCase {
  double ppm;
  int sourceRate;
  double hostRate;
  bool receiving;
  const char* text;
};

class DriftLine : public ::testing::TestWithParam<DriftCase> {};

TEST_P(DriftLine, RoundedSignedAndResampled) {
  const DriftCase& c = GetParam();
  Seeded s;
  s.p.SetSampleRate(c.hostRate);
  NdiFeed(s, 2, c.sourceRate);
  s.Receiving(c.receiving);
  // The drift is stored straight into the playout's atomic, so no audio has to run to produce it.
  s.p.Playout().ppm.store(c.ppm);
  EXPECT_EQ(DriftText(s.p), c.text);
}

// Halves round away from zero: 12.5 gives +13 and -2.5 gives -3, where rounding to even would give
// 12 and -2. A value that rounds to 0 has no sign and counts as in step, and so do NaN and the
// absurd 1e12. Unequal rates add the resampling note.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriftLine,
    ::testing::Values(DriftCase{12.5, 48000, 48000, true, "+13 ppm " DOT " the sender's clock is fast, corrected"},
                    DriftCase{-2.5, 48000, 48000, true, "-3 ppm " DOT " the sender's clock is slow, corrected"},
                    DriftCase{0.4, 48000, 48000, true, "0 ppm " DOT " in step with this host's clock"},
                    DriftCase{std::nan(""), 48000, 48000, true, "0 ppm " DOT " in step with this host's clock"},
                    DriftCase{1e12, 48000, 48000, true, "0 ppm " DOT " in step with this host's clock"},
                    DriftCase{3, 44100, 48000, true,
                              "+3 ppm " DOT " the sender's clock is fast, corrected, resampled to 48 kHz"},
                    DriftCase{3, 48000, 48000, false, "\xE2\x80\x94"}));

TEST(CodecNotes, PcmRateAndAacChannels) {
  Seeded s;
  s.p.SetSampleRate(48000);
  // The rate grows by pairs of channels: one input costs as much as two, and three cost 2 x 2.7 =
  // 5.4 Mbit/s. The figure lies above the bare samples, which for two channels are 2 x 24 x 48000
  // = 2.304 Mbit/s. The AAC note stays empty until a third channel would be left out.
  struct Case {
    int inputs;
    const char* pcm;
    const char* aac;
  } cases[] = {{1, "PCM, 24-bit, 48 kHz. About 2.7 Mbit/s.", ""},
               {2, "PCM, 24-bit, 48 kHz. About 2.7 Mbit/s.", ""},
               {3, "PCM, 24-bit, 48 kHz. About 5.4 Mbit/s.", "AAC carries the first 2 of 3 channels: use PCM for all."},
               {8, "PCM, 24-bit, 48 kHz. About 10.8 Mbit/s.", "AAC carries the first 2 of 8 channels: use PCM for all."}};
  for (const Case& c : cases) {
    s.p.SetChannelConnections(c.inputs, 2);
    EXPECT_EQ(PcmFormatText(s.p), c.pcm) << c.inputs;
    EXPECT_EQ(AacChannelNote(s.p), c.aac) << c.inputs;
  }
  // PCM is sent at 48 kHz whatever the host runs at, so the text gains the resampling but the bit
  // rate stays at 2.7.
  s.p.SetSampleRate(44100);
  s.p.SetChannelConnections(2, 2);
  EXPECT_EQ(PcmFormatText(s.p), "PCM, 24-bit, resampled from 44.1 kHz to 48 kHz. About 2.7 Mbit/s.");
}

TEST(ListenRow, AddressAndCallerUrlFromTheListenAddress) {
  Seeded s;
  s.Param(kReceiveSrtPort, 9123);
  const std::string a = s.p.ListenAddress();
  const auto credentials = [] { return std::pair<std::string, std::string>{"live/a", "a passphrase"}; };
  // The result depends on the machine running the test. One without a network address must show
  // the fallback text and an empty URL, so both outcomes are accepted.
  if (a.empty()) {
    EXPECT_EQ(ListenAddressText(s.p, kReceiveSrtPort), "No network address");
    EXPECT_EQ(CallerUrlText(s.p, kReceiveSrtPort, credentials), "");
  } else {
    EXPECT_EQ(ListenAddressText(s.p, kReceiveSrtPort), srt::MakeSrtAddress(a, 9123));
    EXPECT_EQ(CallerUrlText(s.p, kReceiveSrtPort, credentials), srt::MakeSrtCallerUrl(a, 9123, "live/a", "a passphrase"));
  }
  EXPECT_EQ(ListenAddressItems(s.p).size(), s.p.LocalAddresses().size());
}

TEST(TrackList, WholeLabelsAndPlayableFlags) {
  Seeded s;
  srt::TestSeam::Stream(s.SrtReceiver(), 48000, 2, "", "",
                        {{"Track 1 " DOT " AAC " DOT " stereo", true}, {"Track 2 " DOT " MPEG-1 Layer II", false}});
  const auto items = TrackItems(s.p);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (stream_panel::TrackPickerControl::Item{"Track 1 " DOT " AAC " DOT " stereo", true}));
  EXPECT_EQ(items[1], (stream_panel::TrackPickerControl::Item{"Track 2 " DOT " MPEG-1 Layer II", false}));
}

TEST(HelpTexts, FixedWords) {
  EXPECT_EQ(NdiSourceNote(), "Remembered by name: if it goes away, Osmivane waits for it and reconnects when it returns.");
  // Only this phrase is required, so the rest of the help text can change freely.
  EXPECT_NE(SrtReceiveHelpText().find("Paste a whole srt:// address into HOST"), std::string::npos);
  EXPECT_NE(NdiSourceHelpText().find("NDI\xC2\xAE source"), std::string::npos);
}

}  // namespace
}  // namespace osmivane::editor_texts_test
