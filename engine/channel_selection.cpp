/*
 * Pure arithmetic from parameter values to a ChannelMap: RequestChannelMap first limits the group
 * to the outputs, then ClampFirstChannel fits the start to that limited count.
 */
#include "engine/channel_selection.h"

#include <algorithm>

namespace osmivane {

int GroupSizeForChannels(double channelsValue) {
  static constexpr int kSizes[] = {0, 1, 2, 4, 6, 8};
  // Clamp in double first: a huge or NaN value must not overflow the cast.
  const double clamped = channelsValue >= 0.0 ? std::min(channelsValue, 5.0) : 0.0;
  return kSizes[static_cast<int>(clamped)];
}

int ClampFirstChannel(int first, int groupSize) {
  if (groupSize > 1) {
    // An even start moves down to the odd channel of its pair: 4 with a group of 4 becomes 3,
    // while 0 becomes -1, which the clamp lifts to 1.
    if (first % 2 == 0) first -= 1;
    return std::clamp(first, 1, 9 - groupSize);
  }
  return std::clamp(first, 0, 8);
}

std::vector<int> SelectableFirstChannels(int groupSize, int sourceChannels) {
  std::vector<int> starts;
  if (groupSize <= 1) {
    if (sourceChannels <= 0) return starts;
    if (sourceChannels >= 2) starts.push_back(0);
    for (int c = 1; c <= sourceChannels; ++c) starts.push_back(c);
    return starts;
  }
  if (sourceChannels < groupSize) return starts;
  for (int start = 1; start + groupSize - 1 <= sourceChannels; start += 2) starts.push_back(start);
  return starts;
}

ChannelMap RequestChannelMap(int groupSize, int nOut, int sourceChannels, int playChannels) {
  const int outputs = std::clamp(nOut, 1, 8);
  const int count = groupSize > 0 ? std::min(groupSize, outputs) : outputs;
  const int first = ClampFirstChannel(playChannels, count);
  ChannelMap map;
  map.first = std::max(first, 1) - 1;
  map.count = count;
  map.fold = first == 0;
  // A start of 0 or 1 never counts as out of range; first 5 with count 4 on 6 channels does, since
  // 4 + 4 > 6.
  map.outOfRange = sourceChannels > 0 && first > 1 && first - 1 + count > sourceChannels;
  return map;
}

}  // namespace osmivane
