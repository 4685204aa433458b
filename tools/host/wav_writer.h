#pragma once
// Writes 32-bit float WAV files (WAVE_FORMAT_IEEE_FLOAT), every sample copied
// bit for bit.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/host/wav_audio.h"

namespace osmivane::host {

// The whole file's bytes; empty when the audio cannot be described in a RIFF
// file (no channels, no rate, or more than 4 GiB of data).
std::vector<uint8_t> EncodeWav(const WavAudio& audio);
// Writes the file; returns an empty text on success, else the reason.
std::string WriteWavFile(const std::string& path, const WavAudio& audio);

}  // namespace osmivane::host
