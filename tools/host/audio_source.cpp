/*
 * Supplies test audio block by block, either as a computed sine or from a loaded WAV. Tone and
 * File set up the source, and Fill only reads it. No play position is kept: the caller passes the
 * absolute start frame, so successive blocks join up only if it advances start by the frames it
 * took.
 */
#include "tools/host/audio_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace osmivane::host {

AudioSource AudioSource::Tone(double hz, double dbfs, double rate) {
  AudioSource s;
  s.mKind = kTone;
  s.mStep = 2.0 * std::numbers::pi * hz / rate;
  s.mAmplitude = std::pow(10.0, dbfs / 20.0);
  return s;
}

AudioSource AudioSource::File(WavAudio audio) {
  AudioSource s;
  s.mKind = kFile;
  s.mFile = std::move(audio);
  return s;
}

void AudioSource::Fill(int64_t start, int32_t frames, float* const* channels, int channelCount) const {
  const size_t n = static_cast<size_t>(frames);
  // Clearing first gives silence past the file's end and on channels that the file lacks; a mono
  // file sounds on the first channel only.
  for (int c = 0; c < channelCount; ++c) std::fill(channels[c], channels[c] + n, 0.0f);
  if (mKind == kTone) {
    for (size_t i = 0; i < n; ++i) {
      // From the frame number itself, so long runs do not drift in phase.
      const auto value = static_cast<float>(mAmplitude * std::sin(mStep * static_cast<double>(start + static_cast<int64_t>(i))));
      for (int c = 0; c < channelCount; ++c) channels[c][i] = value;
    }
  } else if (mKind == kFile) {
    const int64_t total = static_cast<int64_t>(mFile.Frames());
    const int fileChannels = mFile.channels;
    const int used = std::min(fileChannels, channelCount);
    for (size_t i = 0; i < n; ++i) {
      const int64_t frame = start + static_cast<int64_t>(i);
      if (frame >= total) break;
      const float* src = mFile.samples.data() + static_cast<size_t>(frame) * static_cast<size_t>(fileChannels);
      for (int c = 0; c < used; ++c) channels[c][i] = src[c];
    }
  }
}

}  // namespace osmivane::host
