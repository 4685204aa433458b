/*
 * Builds a complete float WAV image in memory and then stores it with a single write. EncodeWav
 * settles whether the header's fields can hold the audio before it lays down a byte, and its empty
 * result is what WriteWavFile turns into an error text, so unusable audio never creates or
 * truncates a file.
 */
#include "tools/host/wav_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace osmivane::host {
namespace {

// Low byte first, as RIFF wants: 0x0102 becomes 02 01. Bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace

std::vector<uint8_t> EncodeWav(const WavAudio& audio) {
  constexpr uint32_t kHeaderBytes = 12 + 8 + 16 + 8 + 4 + 8;  // RIFF, fmt, fact, data header
  const uint64_t dataBytes = static_cast<uint64_t>(audio.samples.size()) * sizeof(float);
  // The channel test must come first, because it keeps the remainder below from dividing by zero.
  if (audio.channels < 1 || audio.channels > 0xFFFF || audio.sampleRate < 1 ||
      dataBytes + kHeaderBytes > std::numeric_limits<uint32_t>::max() ||
      audio.samples.size() % static_cast<size_t>(audio.channels) != 0) {
    return {};
  }
  const uint32_t channels = static_cast<uint32_t>(audio.channels);
  const uint32_t rate = static_cast<uint32_t>(audio.sampleRate);
  std::vector<uint8_t> out;
  out.reserve(kHeaderBytes + dataBytes);
  PutId(out, "RIFF");
  // The RIFF size leaves out its own 8-byte chunk head: 480 stereo frames are 3840 data bytes,
  // giving 56 - 8 + 3840 = 3888.
  Put32(out, static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  Put32(out, 16);
  Put16(out, 3);  // WAVE_FORMAT_IEEE_FLOAT
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * 4);
  Put16(out, channels * 4);
  Put16(out, 32);
  PutId(out, "fact");  // non-PCM formats carry the frame count
  Put32(out, 4);
  Put32(out, static_cast<uint32_t>(audio.Frames()));
  PutId(out, "data");
  Put32(out, static_cast<uint32_t>(dataBytes));
  const size_t at = out.size();
  out.resize(at + dataBytes);
  if (dataBytes > 0) std::memcpy(out.data() + at, audio.samples.data(), dataBytes);  // little-endian host
  return out;
}

std::string WriteWavFile(const std::string& path, const WavAudio& audio) {
  const std::vector<uint8_t> bytes = EncodeWav(audio);
  if (bytes.empty()) return "cannot describe this audio in a WAV file (" + path + ")";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes what stdio still buffers, so a full disk may show only here; it runs after a
  // failed write too, to release the handle.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return "cannot write " + path;
  return {};
}

}  // namespace osmivane::host
