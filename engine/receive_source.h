#pragma once
// ReceiveSource: what the receive playout must know of the receivers, as the
// receivers publish it. Each receiver raises its stream generation when its
// stream changes (a new source, a new track, a new format) and publishes the
// channel count of what it plays: the NDI receiver its source's channels,
// the SRT receiver the chosen track's.
//
// Threads: the receiver threads store (one field set each), the audio thread
// loads once per block. Every field stands alone, so relaxed order is enough:
// a generation seen a block late only delays the fade-out by one block.

#include <atomic>

namespace osmivane {

struct ReceiveSource {
  std::atomic<int> ndiStreamGeneration{0};
  std::atomic<int> srtStreamGeneration{0};
  std::atomic<int> ndiSourceChannels{0};
  std::atomic<int> srtTrackChannels{0};

  // The sum of both receivers' generations: changes whenever either does.
  int StreamGeneration() const {
    return static_cast<int>(static_cast<unsigned>(ndiStreamGeneration.load(std::memory_order_relaxed)) +
                            static_cast<unsigned>(srtStreamGeneration.load(std::memory_order_relaxed)));
  }
};

}  // namespace osmivane
