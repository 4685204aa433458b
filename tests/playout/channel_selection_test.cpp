#include "engine/channel_selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace osmivane {
namespace {

TEST(ChannelSelection, GroupSizeFollowsTheChannelsItems) {
  const struct {
    double value;
    int size;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 8}, {5.9, 8}, {2.7, 2}, {-1, 0}, {9, 8}, {1e300, 8}};
  for (const auto& c : cases) EXPECT_EQ(GroupSizeForChannels(c.value), c.size) << c.value;
}

TEST(ChannelSelection, FirstChannelOfAGroupIsOddAndFits) {
  const struct {
    int first, group, expected;
  } cases[] = {
      {4, 2, 3}, {0, 2, 1}, {1, 2, 1}, {7, 2, 7}, {8, 2, 7}, {8, 4, 5}, {6, 6, 3}, {3, 8, 1},
      {0, 1, 0}, {5, 1, 5}, {8, 1, 8}, {9, 1, 8}, {-3, 1, 0}, {4, 0, 4}, {-2, 2, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ClampFirstChannel(c.first, c.group), c.expected) << c.first << "/" << c.group;
}

TEST(ChannelSelection, SelectableFirstChannelsFollowTheSource) {
  const struct {
    int group, source;
    std::vector<int> starts;
  } cases[] = {
      {2, 6, {1, 3, 5}}, {2, 5, {1, 3}}, {1, 2, {0, 1, 2}}, {1, 1, {1}}, {4, 2, {}},
      {1, 0, {}},        {8, 8, {1}},    {6, 8, {1, 3}},    {0, 3, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectableFirstChannels(c.group, c.source), c.starts) << c.group << "/" << c.source;
  }
}

TEST(ChannelSelection, RequestedMapFromGroupOutputsSourceAndPlayChannels) {
  const struct {
    int group, nOut, source, play;
    ChannelMap map;
  } cases[] = {
      {0, 2, 2, 0, {0, 2, false, false}},  // all channels of a stereo track
      {1, 2, 2, 0, {0, 1, true, false}},   // channels 1 and 2 folded into output 1
      {1, 2, 2, 2, {1, 1, false, false}},  // channel 2 alone
      {2, 2, 2, 4, {2, 2, false, true}},   // channels 3-4 of a stereo source: silence
      {2, 2, 4, 4, {2, 2, false, false}},  // channels 3-4 of a 4-channel source
      {2, 2, 0, 4, {2, 2, false, false}},  // source channels not known yet: not out of range
      {8, 2, 8, 1, {0, 2, false, false}},  // a group wider than the track plays what fits
      {0, 8, 8, 3, {0, 8, false, false}},
      {0, 0, 2, 0, {0, 1, true, false}},   // no outputs count as one: a mono fold
      {1, 1, 8, 9, {7, 1, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestChannelMap(c.group, c.nOut, c.source, c.play), c.map)
        << c.group << " " << c.nOut << " " << c.source << " " << c.play;
  }
}

}  // namespace
}  // namespace osmivane
