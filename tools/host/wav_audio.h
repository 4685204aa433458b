#pragma once
// WavAudio: interleaved 32-bit float samples with their rate and channel
// count, as the host reads them from and writes them to WAV files.

#include <cstddef>
#include <vector>

namespace osmivane::host {

struct WavAudio {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, frames × channels

  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

}  // namespace osmivane::host
