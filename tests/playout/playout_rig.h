#pragma once
// A receive ring with a test writer on one side and PlayoutState on the
// other, played block by block the way the plug-in plays it.

#include <algorithm>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"

namespace osmivane::test {

// Channel c of written frame f: distinct per channel, exact in float, and
// climbing by 1/16384 from frame to frame so that order shows.
inline float Pattern(uint64_t frame, int channel) {
  return static_cast<float>(channel + 1) * 0.0625f + static_cast<float>(frame % 1024) / 16384.0f;
}

struct PlayoutRig {
  explicit PlayoutRig(double rate = 48000.0, double target = 0.08, int blockFrames = 512, int outputs = 2)
      : block(blockFrames), nOut(outputs), out(8, std::vector<double>(static_cast<size_t>(blockFrames))) {
    for (auto& channel : out) ptrs.push_back(channel.data());
    state.Reset(ring, target, rate);
  }

  // Writes the next n frames of the pattern.
  void Write(uint64_t n) {
    std::vector<float> frames(static_cast<size_t>(n) * AudioRing::kChannels);
    for (uint64_t i = 0; i < n; ++i)
      for (int c = 0; c < AudioRing::kChannels; ++c) frames[i * AudioRing::kChannels + c] = Pattern(written + i, c);
    ring.WriteFrames(frames.data(), AudioRing::kChannels, n);
    written += n;
  }

  // One host block, in chunks of at most 256 frames.
  void Block() {
    for (int start = 0; start < block; start += PlayoutState::kMaxChunk) {
      state.Play(ring, ptrs.data(), nOut, start, std::min(PlayoutState::kMaxChunk, block - start), block - start);
    }
  }

  // Blocks in which the writer keeps exact pace with the host.
  void Steady(int blocks) {
    for (int b = 0; b < blocks; ++b) {
      Write(static_cast<uint64_t>(block));
      Block();
    }
  }

  int Dropouts() const { return state.dropouts.load(); }
  bool Receiving() const { return state.receiving.load(); }
  bool BlockIsSilent() const {
    for (int c = 0; c < nOut; ++c)
      for (double s : out[static_cast<size_t>(c)])
        if (s != 0.0) return false;
    return true;
  }

  AudioRing ring;
  PlayoutState state;
  int block;
  int nOut;
  std::vector<std::vector<double>> out;
  std::vector<double*> ptrs;
  uint64_t written = 0;
};

}  // namespace osmivane::test
