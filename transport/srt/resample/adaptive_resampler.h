#pragma once
// AdaptiveResampler: converts received audio from the source's rate to the
// host's rate and writes it into the receive AudioRing. Its step follows the
// receive playout's trim continuously, so playback runs a little faster or
// slower than the plain rate ratio and the jitter buffer holds its target
// against the sender's clock.
//
// The filter is a Kaiser-windowed sinc (beta 8.6, cut-off 0.45 of the lower
// of the two Nyquist-normalised rates), tabulated in 257 fractional phases
// and interpolated linearly between neighbouring rows for each output.
// The interpolated row is formed tap by tap inside the inner product (see
// fir_kernels.h), never stored. Each channel's history ring is stored twice
// in a row, so a filter window never wraps.
// Output n lies at input time n x step (the start of the configuration), so
// a step of 1 gives back input n as output n; it becomes computable only
// once input n + half has arrived, which is the resampler's latency.
//
// Threads: one owner thread (a receiver's worker or decoded-audio sink),
// never shared. Configure allocates; Process, WriteToRing and Feed on a
// configured resampler never allocate and never block. The ring's single
// writer is the owner's thread (the transport control stops one receiver
// before it starts the other).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio_ring.h"
#include "engine/playout_state.h"
#include "transport/srt/resample/fir_kernels.h"

namespace osmivane::srt {

class AdaptiveResampler {
 public:
  static constexpr int kBaseTaps = 64;
  static constexpr int kPhases = 256;  // the table holds kPhases + 1 rows
  static constexpr int kOutputBlock = 512;
  // Source rates a receiver plays (every ADTS rate from 7350 Hz, and NDI's
  // 1 kHz to 768 kHz); anything else is an unplayable format. The rate comes
  // from the network and sizes the filter table, so it must be checked
  // before it reaches Configure.
  static constexpr double kMinSourceRate = 1000;
  static constexpr double kMaxSourceRate = 768000;
  // The table grows with the downsampling ratio (64 taps per step of it):
  // 768 kHz into an 8 kHz host is the most that is converted.
  static constexpr double kMaxDownsampleRatio = kMaxSourceRate / 8000;

  // Where output frames go: the channel count to store per frame (the
  // configured channels) and the receive ring.
  struct Sink {
    int channels;
    AudioRing* ring;
  };

  static bool IsPlayableSourceRate(double rate) { return rate >= kMinSourceRate && rate <= kMaxSourceRate; }

  // Builds the filter for sourceRate -> hostRate and clears the history.
  // `channels` is clamped to 1..8. Both rates must be above 0.
  void Configure(double sourceRate, double hostRate, int channels);

  // Consumes `frames` channel-planar input frames (channel c of frame i at
  // input[c * stride + i]) and gathers every output frame that becomes
  // computable; a full block of kOutputBlock frames goes to the ring at once.
  void Process(const float* input, size_t stride, int frames, const Sink& sink);

  // Appends the gathered output frames to the ring and empties the output.
  void WriteToRing(AudioRing& ring);

  // The feeding rule both receivers follow for one block of planar input at
  // sourceRate with `channels` channels: reconfigures when needed (first
  // block, playout reset, new rate, new channel count), follows the
  // playout's trim and writes everything to the ring before it returns.
  // Blocks that cannot be converted (no host rate yet, a source rate outside
  // the playable range or too far above the host's, no frames) are dropped.
  void Feed(const float* input, size_t stride, int frames, double sourceRate, int channels,
            const PlayoutState& playout, AudioRing& ring);

  // The owner starts on a new source: the next fed block configures afresh.
  void Unconfigure() { mConfigured = false; }

  int Channels() const { return mChannels; }
  int Taps() const { return mTaps; }
  int Half() const { return mHalf; }
  double Ratio() const { return mRatio; }
  double Step() const { return mStep; }
  void SetStep(double step) { mStep = step; }
  int64_t HistorySize() const { return mHistorySize; }
  bool Configured() const { return mConfigured; }
  // The kernels this resampler computes with: the widest this processor
  // runs, unless a test or benchmark chooses. Owner thread, not while
  // processing.
  void UseKernels(const FirKernels& kernels) { mKernels = &kernels; }
  const FirKernels& Kernels() const { return *mKernels; }
  // Row r of the table (r = 0 .. kPhases), Taps() coefficients.
  const float* TableRow(int r) const { return mTable.data() + static_cast<size_t>(r) * mTaps; }

 private:
  void BuildTable(double cutoff);
  // Gathers the output at input time position + fraction.
  void GatherOutput(const Sink& sink, int64_t position, double fraction);

  int mChannels = 2;
  int mTaps = kBaseTaps;
  int mHalf = kBaseTaps / 2;
  double mRatio = 1;
  double mStep = 1;
  const FirKernels* mKernels = &FirKernelsForThisCpu();
  std::vector<float> mTable;
  // Channel c's ring starts at c * 2 * mHistorySize and is stored twice over.
  std::vector<float> mHistory;
  int64_t mHistorySize = 2 * kBaseTaps;
  int64_t mWritten = 0;
  int64_t mPosition = 0;
  double mFraction = 0;
  bool mConfigured = false;
  int mLastResetCount = 0;
  double mLastSourceRate = 0;
  float mOutput[kOutputBlock][AudioRing::kChannels] = {};
  int mOutputCount = 0;
};

}  // namespace osmivane::srt
