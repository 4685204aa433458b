#pragma once
// stream_panel::StateLine: one transport's status as the editor tells it, a
// coloured dot (StateLevel), a title and an optional detail after a middle
// dot. Built afresh on every poll by the three state-line builders.

#include <cstdint>
#include <string>

namespace osmivane::stream_panel {

enum StateLevel : int32_t {
  kStateIdle = 0,   // off, bypassed, nothing to do yet: grey dot
  kStateOk = 1,     // audio flows: accent dot with a halo
  kStateBusy = 2,   // starting, calling, waiting, buffering: blinking orange
  kStateError = 3,  // failed, lost, unavailable: red dot and title
};

struct StateLine {
  int32_t level = kStateIdle;
  std::string title;
  std::string detail;  // empty: no middle dot, no detail
  friend bool operator==(const StateLine&, const StateLine&) = default;
};

}  // namespace osmivane::stream_panel
