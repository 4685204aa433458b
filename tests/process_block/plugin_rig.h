#pragma once
// One Osmivane object driven the way the VST3 binding drives it: processor
// state through the binding's setters, parameters set directly, host buffers
// of doubles, and a test writer feeding the receive ring.

#include <cstdlib>
#include <vector>

#include "plugin/osmivane.h"
#include "tests/playout/playout_rig.h"

namespace osmivane::test {

struct PluginRig {
  explicit PluginRig(double rate = 48000.0, int channels = 2, int blockFrames = 512, int outputs = -1)
      : block(blockFrames),
        in(8, std::vector<double>(static_cast<size_t>(blockFrames))),
        out(8, std::vector<double>(static_cast<size_t>(blockFrames))) {
    plugin.SetSampleRate(rate);
    plugin.SetChannelConnections(channels, outputs < 0 ? channels : outputs);
    for (int c = 0; c < 8; ++c) {
      inPtrs.push_back(in[static_cast<size_t>(c)].data());
      outPtrs.push_back(out[static_cast<size_t>(c)].data());
      for (int i = 0; i < block; ++i) in[static_cast<size_t>(c)][static_cast<size_t>(i)] = Input(i, c);
    }
  }

  // The track's input: distinct per channel and frame, not exact in float.
  static double Input(int frame, int channel) { return 0.3 + 0.01 * channel + 1e-7 * frame + 1e-12; }

  void Set(int param, double value) { plugin.GetParam(param)->Set(value); }
  void Process() { plugin.ProcessBlock(inPtrs.data(), outPtrs.data(), block); }
  // n blocks with the receive ring fed at the host's pace before each.
  void Receive(int blocks) {
    for (int b = 0; b < blocks; ++b) {
      WriteReceived(static_cast<uint64_t>(block));
      Process();
    }
  }
  void WriteReceived(uint64_t n) {
    std::vector<float> frames(static_cast<size_t>(n) * AudioRing::kChannels);
    for (uint64_t i = 0; i < n; ++i)
      for (int c = 0; c < AudioRing::kChannels; ++c) frames[i * AudioRing::kChannels + c] = Pattern(written + i, c);
    plugin.ReceiveRing().WriteFrames(frames.data(), AudioRing::kChannels, n);
    written += n;
  }
  // Frame position in the receive ring of this block's first output frame,
  // while the playout plays steadily.
  uint64_t BlockStart() { return plugin.ReceiveRing().ReadPos() - static_cast<uint64_t>(block); }
  bool Silent(int channel) const {
    for (double s : out[static_cast<size_t>(channel)])
      if (s != 0.0) return false;
    return true;
  }

  osmivane::Osmivane plugin{iplug::InstanceInfo{}};
  int block;
  std::vector<std::vector<double>> in, out;
  std::vector<double*> inPtrs, outPtrs;
  uint64_t written = 0;
};

}  // namespace osmivane::test
