/*
 * Turns the bytes of a RIFF WAVE file into interleaved float samples, or into a text saying why it
 * cannot. ReadWavFile loads the file and hands the bytes to ParseWav, which walks the chunks, has
 * ReadFormat check the fmt chunk, and only then lets Decode convert the data chunk through Sample.
 * Decoding does no checks of its own: it relies on the format and the byte count having passed
 * first. No state is kept between calls.
 */
#include "tools/host/wav_reader.h"

#include <cstring>

#include "tools/host/file_read.h"
#include "tools/host/sample_rate.h"

namespace osmivane::host {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// A data size of all ones marks a file written to a pipe: the data runs to
// the end of the file.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;

// Assembles little-endian values byte by byte, so neither the host's byte order nor the alignment
// of p matters. The caller must have checked that the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Filled by ReadFormat. Once that succeeds, tag is PCM or float, even for an extensible file, and
// blockAlign is at least 2.
struct Format {
  uint16_t tag = 0;
  int channels = 0;
  uint32_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

WavReadResult Fail(std::string reason) { return WavReadResult{std::nullopt, std::move(reason)}; }

// Reads the fmt chunk's body; returns an empty text when it is usable.
std::string ReadFormat(const uint8_t* body, uint32_t size, Format& format) {
  // Guards the fixed fields below, which reach up to byte 15 of the body.
  if (size < 16) return "the fmt chunk is shorter than 16 bytes";
  format.tag = U16(body);
  format.channels = U16(body + 2);
  format.rate = U32(body + 4);
  format.blockAlign = U16(body + 12);
  format.bits = U16(body + 14);
  if (format.tag == kFormatExtensible) {
    // The size test comes first, so the extension length at byte 16 is read only when it is there.
    if (size < 40 || U16(body + 16) < 22) return "the extensible fmt chunk is shorter than 40 bytes";
    // The sub-format GUID starts with the format tag it stands for.
    format.tag = U16(body + 24);
  }
  if (format.tag != kFormatPcm && format.tag != kFormatFloat) {
    return "format " + std::to_string(format.tag) + " is not PCM or 32-bit float";
  }
  if (format.channels < 1) return "the file has no channels";
  if (!UsableSampleRate(format.rate)) {
    return "the sample rate " + std::to_string(format.rate) + " Hz is not " + SampleRateRule();
  }
  const bool pcmBits = format.bits == 16 || format.bits == 24 || format.bits == 32;
  if (format.tag == kFormatPcm && !pcmBits) {
    return std::to_string(format.bits) + "-bit integer samples are not supported (16, 24 or 32)";
  }
  if (format.tag == kFormatFloat && format.bits != 32) {
    return std::to_string(format.bits) + "-bit float samples are not supported (32 only)";
  }
  // Decode steps by sample width alone, so frames must be packed without padding: 2 channels of 24
  // bits need a block size of 6.
  if (format.blockAlign != format.channels * format.bits / 8) {
    return "the block size " + std::to_string(format.blockAlign) + " does not match " +
           std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits";
  }
  return {};
}

// Integer samples are divided by their negative full scale, so 16-bit -32768 gives -1.0 and 32767
// gives just under 1.0. Float samples are not clamped.
float Sample(const uint8_t* p, const Format& format) {
  if (format.tag == kFormatFloat) {
    float value;
    std::memcpy(&value, p, sizeof value);  // bit for bit, NaN payloads included
    return value;
  }
  switch (format.bits) {
    case 16: return static_cast<float>(static_cast<int16_t>(U16(p)) / 32768.0);
    case 24: {
      const uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
      // Bytes FF FF FF give raw 0x00FFFFFF; the left shift moves the sign bit to the top
      // (0xFFFFFF00, or -256) and the arithmetic right shift brings back -1.
      const int32_t value = static_cast<int32_t>(raw << 8) >> 8;  // sign-extend 24 bits
      return static_cast<float>(value / 8388608.0);
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
  }
}

std::vector<float> Decode(const uint8_t* data, size_t bytes, const Format& format) {
  const size_t width = static_cast<size_t>(format.bits / 8);
  std::vector<float> samples(bytes / width);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint8_t* p = data + i * width;
    samples[i] = Sample(p, format);
  }
  return samples;
}

}  // namespace

WavReadResult ParseWav(const std::vector<uint8_t>& bytes) {
  const size_t total = bytes.size();
  if (total < 12) return Fail("the file is too short for a WAV header");
  const uint8_t* b = bytes.data();
  if (std::memcmp(b, "RF64", 4) == 0) return Fail("RF64 files are not supported");
  if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return Fail("not a RIFF WAVE file");

  Format format;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  bool dataToEnd = false;
  size_t pos = 12;
  // Each pass needs a full 8-byte chunk header; fewer bytes left over at the end are ignored.
  while (pos + 8 <= total) {
    const uint8_t* id = b + pos;
    const uint32_t size = U32(b + pos + 4);
    const size_t body = pos + 8;
    const size_t left = total - body;
    if (std::memcmp(id, "data", 4) == 0) {
      if (size == kSizeUnknown) {
        dataBytes = left;
        dataToEnd = true;
      } else if (size > left) {
        return Fail("the data chunk is cut short (" + std::to_string(left) + " of " + std::to_string(size) +
                    " bytes)");
      } else {
        dataBytes = size;
      }
      // The chunk is only noted here, as fmt may still follow it. The pointer, not the byte count,
      // records that it was found, so an empty data chunk yields audio with no samples.
      data = b + body;
      if (haveFormat) break;  // the rest of the file does not matter
    } else if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size > left) return Fail("the fmt chunk is cut short");
      if (haveFormat) return Fail("the file has two fmt chunks");
      const std::string error = ReadFormat(b + body, size, format);
      if (!error.empty()) return Fail(error);
      haveFormat = true;
      if (data) break;
    } else if (size > left) {
      break;  // a trailing chunk cut short carries nothing we read
    }
    // With an unknown size there is no next chunk to step to, so an fmt chunk not seen by now
    // counts as absent.
    if (data && size == kSizeUnknown) break;
    // A 5-byte body moves pos on by 14: 8 for the header, 5 for the body, 1 for the pad.
    pos = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  if (!haveFormat) return Fail("the file has no fmt chunk");
  if (data == nullptr) return Fail("the file has no data chunk");
  // Whole frames keep the sample count a multiple of the channel count. The divisor is not zero,
  // because ReadFormat has accepted the format.
  if (dataBytes % static_cast<size_t>(format.blockAlign) != 0) {
    if (dataToEnd) {
      dataBytes -= dataBytes % static_cast<size_t>(format.blockAlign);  // a pipe may stop mid-frame
    } else {
      return Fail("the data chunk ends inside a frame");
    }
  }
  WavAudio audio;
  // The cast cannot overflow, as UsableSampleRate caps the rate at 1536000.
  audio.sampleRate = static_cast<int>(format.rate);
  audio.channels = format.channels;
  audio.samples = Decode(data, dataBytes, format);
  return WavReadResult{std::move(audio), {}};
}

WavReadResult ReadWavFile(const std::string& path, bool (*interrupted)()) {
  std::vector<uint8_t> bytes;
  const FileRead read = ReadRegularFile(path, kMaxWavFileBytes, bytes, interrupted);
  if (!read.ok) return Fail(read.error);
  WavReadResult result = ParseWav(bytes);
  // Only parse errors get the path put in front here; a read error is passed on as ReadRegularFile
  // worded it.
  if (!result.audio) result.error = path + ": " + result.error;
  return result;
}

}  // namespace osmivane::host
