#pragma once
// AudioSource: what the host plays into the plug-in, block by block: a WAV
// file's samples (file channel c to track channel c, silence where the file
// has none, silence after its end), a sine tone on every channel, or silence.

#include <cstdint>
#include <vector>

#include "tools/host/wav_audio.h"

namespace osmivane::host {

class AudioSource {
 public:
  static AudioSource Silence() { return AudioSource(); }
  static AudioSource Tone(double hz, double dbfs, double rate);
  static AudioSource File(WavAudio audio);

  // Fills `frames` frames from frame `start` into each channel buffer.
  void Fill(int64_t start, int32_t frames, float* const* channels, int channelCount) const;
  // The file's length; 0 for a tone or silence.
  int64_t FileFrames() const { return static_cast<int64_t>(mFile.Frames()); }

 private:
  enum Kind { kSilence, kTone, kFile };
  AudioSource() = default;

  Kind mKind = kSilence;
  double mStep = 0.0;  // radians per frame
  double mAmplitude = 0.0;
  WavAudio mFile;
};

}  // namespace osmivane::host
