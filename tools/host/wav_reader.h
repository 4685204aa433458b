#pragma once
// Reads RIFF WAVE files: 16-, 24- and 32-bit integer PCM and 32-bit float,
// in the plain and the WAVE_FORMAT_EXTENSIBLE form.
//
// Float samples are copied bit for bit (a NaN or an infinity in the file
// reaches the caller unchanged); integers become floats in -1 .. 1
// (value / 2^(bits-1)). Every read is bounded by the file's size: a truncated
// or malformed file gives an error text, never a partial result. The sample
// rate follows the host's one rule (sample_rate.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/host/wav_audio.h"

namespace osmivane::host {

struct WavReadResult {
  std::optional<WavAudio> audio;  // none on failure
  std::string error;              // plain-English reason when audio is none
};

// The largest file ReadWavFile reads (1 GiB: over an hour of stereo float at
// 48 kHz); the whole file and its decoded samples are held in memory.
inline constexpr uint64_t kMaxWavFileBytes = uint64_t(1) << 30;

WavReadResult ParseWav(const std::vector<uint8_t>& bytes);
// Only a regular file is read (see file_read.h); `interrupted` may end the read.
WavReadResult ReadWavFile(const std::string& path, bool (*interrupted)() = nullptr);

}  // namespace osmivane::host
