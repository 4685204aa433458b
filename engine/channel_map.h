#pragma once
// ChannelMap: which received channels reach which outputs.

namespace osmivane {

struct ChannelMap {
  int first = 0;            // 0-based first source channel
  int count = 2;            // outputs fed, 1..8
  bool fold = false;        // one output carrying the average of first and first + 1
  bool outOfRange = false;  // the chosen channels lie beyond the source's: silence

  friend bool operator==(const ChannelMap&, const ChannelMap&) = default;
};

}  // namespace osmivane
