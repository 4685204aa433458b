#pragma once
// The five window scales the settings menu offers, in menu order.

#include <array>

namespace osmivane {

struct WindowScaleRow {
  const char* label;
  float scale;
};

inline constexpr std::array<WindowScaleRow, 5> WindowScaleTable{{
    {"Window 0.75x", 0.75f},
    {"Window 1x", 1.0f},
    {"Window 1.25x", 1.25f},
    {"Window 1.5x", 1.5f},
    {"Window 2x", 2.0f},
}};

}  // namespace osmivane
