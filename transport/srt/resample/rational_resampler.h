#pragma once
// RationalResampler: converts the sender's audio from the host rate to the
// stream's output rate by a fixed ratio L/M of small integers, with a
// polyphase FIR filter whose prototype is a Kaiser-windowed sinc (cut-off at
// 45 % of the lower rate). Equal rates pass through untouched.
//
// Used by the sender's thread only. Configure allocates; Process never does.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/srt/resample/fir_kernels.h"
#include "transport/srt/resample/pcm_frame_sink.h"

namespace osmivane::srt {

class RationalResampler {
 public:
  static constexpr int kMinRate = 1000;
  static constexpr int kMaxRate = 384000;

  // Computes the ratio and the filter and empties the history. Rates outside
  // kMinRate..kMaxRate are refused: the resampler then takes input and gives
  // nothing until a good configuration, and Configure returns false.
  // `channels` is clamped to 1..8.
  bool Configure(int inputRate, int outputRate, int channels);

  // Takes `frames` planar frames (channel c of frame f at input[c * stride + f])
  // and hands every output frame that becomes complete to `out`, in order.
  void Process(const float* input, size_t stride, int frames, PcmFrameSink& out);

  int Channels() const { return mChannels; }
  int L() const { return mL; }
  int M() const { return mM; }
  int TapsPerPhase() const { return mTapsPerPhase; }
  bool PassThrough() const { return mPassThrough; }
  bool Refused() const { return mRefused; }
  // The kernels this resampler computes with: the widest this processor
  // runs, unless a test or benchmark chooses. Sender thread, not while
  // processing.
  void UseKernels(const FirKernels& kernels) { mKernels = &kernels; }

 private:
  void ComputeTable(int inputRate, int outputRate);

  int mChannels = 2;
  int mL = 1;
  int mM = 1;
  int mTapsPerPhase = 64;
  bool mPassThrough = true;
  bool mRefused = false;
  const FirKernels* mKernels = &FirKernelsForThisCpu();
  // mL rows of mTapsPerPhase, row-major; each row in reverse tap order (the
  // coefficient for the oldest sample of the window first).
  std::vector<float> mTable;
  // Per channel (channel-major) a ring of mRingSize samples, stored twice in a
  // row so that a filter's taps never wrap.
  std::vector<float> mHistory;
  uint64_t mRingSize = 64;
  uint64_t mInputCount = 0;
  uint64_t mOutputPosition = 0;  // in 1/L input frames
};

}  // namespace osmivane::srt
