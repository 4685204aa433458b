// Osmivane::ProcessBlock: the plug-in's work on the host's audio thread. No
// lock, no allocation, no waiting for a transport.

#include <algorithm>

#include "engine/channel_selection.h"
#include "engine/copy_inputs_to_outputs.h"
#include "engine/db_to_gain.h"
#include "engine/denormal_guard.h"
#include "engine/fill_silence.h"
#include "engine/gain_ramp.h"
#include "plugin/osmivane.h"

namespace osmivane {

BlockParameters Osmivane::ReadBlockParameters() const {
  BlockParameters block;
  block.sampleRate = GetSampleRate();
  block.offline = GetRenderingOffline();
  block.maxBlockFrames = GetBlockSize();
  block.mode = IntValue(kMode);
  block.bypass = IsOn(kBypass);
  block.ndiLevel = Value(kNdiLevel);
  block.srtLevel = Value(kSrtLevel);
  block.receiveFrom = IntValue(kReceiveFrom);
  block.receiveLevel = Value(kReceiveLevel);
  block.receiveBuffer = Value(kReceiveBuffer);
  block.groupSize = SelectedChannelCount();
  block.playChannels = IntValue(kPlayChannels);
  return block;
}

void Osmivane::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
  const DenormalGuard denormals;
  mAudio.mBlock = ReadBlockParameters();
  const int nIn = inputs != nullptr ? NInChansConnected() : 0;
  const int nOut = outputs != nullptr ? NOutChansConnected() : 0;
  const int n = std::max(nFrames, 0);

  const bool receiving = mAudio.mBlock.mode == 1 && !mAudio.mBlock.bypass;
  // Once the input has faded out, a receiving block replaces every output
  // (the stream, or silence while rendering offline): the copy would be
  // overwritten unread.
  if (!receiving || mAudio.mPassThroughGain > 0.0f) CopyInputsToOutputs(inputs, nIn, outputs, nOut, n);

  // The taps read the inputs, never the faded outputs. "Bypass" does not stop
  // them here: the idle work stops the senders, which disables their taps.
  if (!mAudio.mBlock.offline && mAudio.mBlock.mode != 1) {
    int ch = 0;
    if (nIn > 0) {
      const int c = std::clamp(nIn, 1, 8);
      ch = mAudio.mBlock.groupSize > 0 ? std::min(c, mAudio.mBlock.groupSize) : c;
    }
    mNdiSender.Tap().Write(inputs, ch, n, DbToGain(mAudio.mBlock.ndiLevel));
    mSrtSender.Tap().Write(inputs, ch, n, DbToGain(mAudio.mBlock.srtLevel));
  }

  if (receiving) {
    if (mAudio.mPassThroughGain > 0.0f) {
      // Fade the passed-through input out first; the stream starts in a later block.
      ApplyGainRamp(mAudio.mPassThroughGain, outputs, nOut, n, true, mAudio.mBlock.sampleRate);
      mAudio.mReceiveActive = false;
    } else if (mAudio.mBlock.offline) {
      FillSilence(outputs, nOut, 0, n);
      mAudio.mReceiveActive = false;
    } else {
      RenderReceive(outputs, nOut, n, true);
    }
  } else if (mAudio.mReceiveActive && mAudio.mOutputFade > 0.0f) {
    // The received audio fades out before the input comes back.
    RenderReceive(outputs, nOut, n, false);
  } else {
    mAudio.mReceiveActive = false;
    ApplyGainRamp(mAudio.mPassThroughGain, outputs, nOut, n, false, mAudio.mBlock.sampleRate);
  }

  if (mOutputGuard.Apply(outputs, nOut, n)) mAudio.mReceiveActive = false;  // the next receive block starts afresh
}

}  // namespace osmivane
