#include "transport/srt/track_description.h"

#include <charconv>

namespace osmivane::srt {
namespace {

constexpr const char* kJoin = " \xC2\xB7 ";  // " · "

std::string ChannelsText(const TsTrack& t) {
  if (t.channels == 1) return "mono";
  if (t.channels == 2) return "stereo";
  return std::to_string(t.channels) + (t.kind == kTrackAac ? " channels, the first two taken" : " channels");
}

}  // namespace

std::string RateText(int rate) {
  // The text is not NUL-terminated; the end pointer from to_chars marks where it stops.
  char text[32];
  // to_chars never consults the locale, unlike printf's "%.1f".
  const auto end = rate % 1000 == 0
                       ? std::to_chars(text, text + sizeof text, rate / 1000).ptr
                       : std::to_chars(text, text + sizeof text, rate / 1000.0, std::chars_format::fixed, 1).ptr;
  // Other rates are rounded to one decimal, so 11025 reads "11.0 kHz".
  return std::string(text, end) + " kHz";
}

std::string DescribeTrack(const TsTrack& t, int kbps) {
  // Appended piece by piece (GCC 12 at -O3 warns falsely about temporaries
  // joined with operator+).
  std::string text;
  // What a mismatched payload measured says nothing true.
  if (!t.mismatch.empty()) return t.mismatch;
  if (t.rate > 0) text.append(RateText(t.rate)).append(kJoin);
  if (t.channels > 0) text.append(ChannelsText(t)).append(kJoin);
  text.append(t.codec);
  if (t.bits > 0) {
    text.append(" ").append(std::to_string(t.bits)).append("-bit");
  } else if (kbps > 0) {
    text.append(" ").append(std::to_string(kbps)).append(" kbps");
  }
  return text;
}

TrackListEntry MakeTrackListEntry(int number, const TsTrack& t, int kbps) {
  TrackListEntry e;
  e.label.append("Track ").append(std::to_string(number)).append(kJoin).append(DescribeTrack(t, kbps));
  if (!t.language.empty()) e.label.append(kJoin).append(t.language);
  e.playable = t.Playable();
  return e;
}

}  // namespace osmivane::srt
