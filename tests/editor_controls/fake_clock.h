#pragma once
// A steady clock moved by hand, for the controls that read time.

#include <chrono>

#include "editor/controls/steady_clock.h"

namespace editor_controls_test {

struct FakeClock {
  osmivane::stream_panel::SteadyTime now{};
  osmivane::stream_panel::SteadyClock Clock() {
    return [this] { return now; };
  }
  void Advance(double seconds) {
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
};

}  // namespace editor_controls_test
