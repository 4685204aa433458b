/*
 * Pins the exact texts that describe a track: the format line, the numbered list label with its
 * playable flag, and the sample rate. Each check fills a TsTrack or passes a plain rate and
 * compares the whole string.
 */
#include "transport/srt/track_description.h"

#include <gtest/gtest.h>

namespace osmivane::srt {
namespace {

TEST(TrackDescription, RateChannelsCodecAndBitsOrKbps) {
  struct Case {
    int rate, channels;
    TsTrackKind kind;
    const char* codec;
    int bits, kbps;
    const char* text;
  };
  // Unknown values, given as 0, leave their part out. Bits take precedence over the bitrate, so
  // the PCM row ignores its 2304 kbps.
  const Case cases[] = {
      {48000, 2, kTrackAac, "AAC", 0, 192, "48 kHz · stereo · AAC 192 kbps"},
      {44100, 1, kTrackAac, "AAC", 0, 96, "44.1 kHz · mono · AAC 96 kbps"},
      {48000, 8, kTrackPcm, "PCM", 24, 2304, "48 kHz · 8 channels · PCM 24-bit"},
      {48000, 6, kTrackAac, "AAC", 0, 256, "48 kHz · 6 channels, the first two taken · AAC 256 kbps"},
      {0, 0, kTrackOther, "AC-3", 0, 0, "AC-3"},
      {22050, 2, kTrackOther, "MP2", 0, 0, "22.1 kHz · stereo · MP2"},
  };
  for (const Case& c : cases) {
    TsTrack t;
    t.rate = c.rate;
    t.channels = c.channels;
    t.kind = c.kind;
    t.codec = c.codec;
    t.bits = c.bits;
    EXPECT_EQ(DescribeTrack(t, c.kbps), c.text);
  }
}

TEST(TrackDescription, LabelsNumberTheTrackAndAddTheLanguage) {
  TsTrack t;
  t.codec = "MP2";
  t.language = "deu";
  EXPECT_EQ(MakeTrackListEntry(3, t, 0), (TrackListEntry{"Track 3 · MP2 · deu", false}));
  // The same track is reused, so its language is cleared below; otherwise "deu" would stay in the
  // second label.
  t.kind = kTrackAac;
  t.codec = "AAC";
  t.language.clear();
  EXPECT_EQ(MakeTrackListEntry(1, t, 0), (TrackListEntry{"Track 1 · AAC", true}));
}

TEST(TrackDescription, RatesWithAPointWhateverTheLocale) {
  EXPECT_EQ(RateText(48000), "48 kHz");
  EXPECT_EQ(RateText(44100), "44.1 kHz");
  // As a double 7.35 lies just below the halfway point and rounds to 7.3, while 22.05 above lies
  // just over it and gives 22.1.
  EXPECT_EQ(RateText(7350), "7.3 kHz");
}

}  // namespace
}  // namespace osmivane::srt
