#pragma once
// Channel selection: which group of received channels plays, shared by the
// receive playout and the editor's texts. Pure functions, any thread.

#include <vector>

#include "engine/channel_map.h"

namespace osmivane {

// The group size chosen by the "Channels" parameter: {0, 1, 2, 4, 6, 8}
// indexed by the truncated value clamped to 0..5; 0 means all channels that
// the track or the source has.
int GroupSizeForChannels(double channelsValue);

// The first channel (1-based; 0 = channels 1 and 2 folded to one) actually
// used for "Play channels" with the given group size. Groups of two or more
// start on an odd channel and fit within 8.
int ClampFirstChannel(int first, int groupSize);

// The first channels the editor offers for a source of sourceChannels.
std::vector<int> SelectableFirstChannels(int groupSize, int sourceChannels);

// The map the playout is asked for: groupSize from "Channels", nOut connected
// outputs, sourceChannels of the stream (0 when not known yet), playChannels
// the truncated "Play channels".
ChannelMap RequestChannelMap(int groupSize, int nOut, int sourceChannels, int playChannels);

}  // namespace osmivane
