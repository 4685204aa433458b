#pragma once
// The steady clock the editor's timed controls read: the status line's
// blink, the copy button's "Copied" and the meters' ballistics. Each control
// takes one at construction, the real clock by default, so that tests can
// move time by hand. UI thread.

#include <chrono>
#include <functional>

namespace osmivane::stream_panel {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;

inline SteadyClock RealSteadyClock() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace osmivane::stream_panel
