#pragma once
// Display texts of the parameters that show more than a plain number.

#include <string>

namespace osmivane {

// "-inf" at -60 dB (the bottom of the range), else one decimal.
std::string LevelDisplay(double value);
// The buffer in milliseconds and in frames at the current sample rate.
std::string BufferDisplay(double value, double sampleRate);
// Whole milliseconds.
std::string LatencyDisplay(double value);
// The chosen AAC bitrate; "auto" shows what it resolves to for the channel
// count the SRT send tap last wrote.
std::string BitrateDisplay(double value, int sendChannels);

}  // namespace osmivane
