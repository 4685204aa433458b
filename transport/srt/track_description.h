#pragma once
// The texts the SRT receiver shows for the tracks of a received stream:
// "48 kHz · stereo · AAC 192 kbps", and the track list's labels. Numbers are
// written with a decimal point whatever the process locale says.
//
// Pure functions; any thread.

#include <string>
#include <vector>

#include "transport/srt/ts/ts_track.h"

namespace osmivane::srt {

// "48 kHz", "44.1 kHz" (one decimal when the rate is not whole kilohertz).
std::string RateText(int rate);

// Rate, channels, codec, and the bits or the measured kbps, as far as known.
std::string DescribeTrack(const TsTrack& track, int kbps);

// "Track " + number + " · " + DescribeTrack, then " · " + language when the
// track has one.
TrackListEntry MakeTrackListEntry(int number, const TsTrack& track, int kbps);

}  // namespace osmivane::srt
