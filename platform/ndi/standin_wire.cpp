/*
 * Converts handshakes and audio headers to and from bytes through a cursor that Put and Get move
 * along, so neither struct padding nor the host's byte order reaches the wire. Encoders check
 * nothing and rely on callers to stay within the limits, while parsers reject whatever breaks
 * them. Each encoder and its parser must list the same fields in the same order and widths.
 */
#include "platform/ndi/standin_wire.h"

#include <cstring>

#include "platform/ndi/ndi_runtime_api.h"

namespace osmivane::ndi_standin {
namespace {

// Writes the lowest byte first: 0x0102 as uint16_t becomes 02 01. The caller must have sizeof(T)
// bytes left at the cursor. Shifting the unsigned form keeps negative values well defined.
template <typename T>
void Put(uint8_t*& at, T value) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) *at++ = uint8_t(u >> (8 * i));
}

template <typename T>
T Get(const uint8_t*& at) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // The byte is widened before the shift; as a plain int it could not be shifted by up to 56 bits
  // for a 64-bit field.
  for (size_t i = 0; i < sizeof(T); ++i) u |= U(*at++) << (8 * i);
  return static_cast<T>(u);
}

}  // namespace

std::vector<uint8_t> EncodeHandshake(uint32_t magic, std::string_view name) {
  std::vector<uint8_t> out(kHandshakeHeaderSize + name.size());
  uint8_t* at = out.data();
  Put<uint32_t>(at, magic);
  Put<uint16_t>(at, kWireVersion);
  // The field holds 16 bits, so the name must have passed a bound such as ValidName's, or the
  // length would no longer match the bytes appended.
  Put<uint16_t>(at, uint16_t(name.size()));
  std::memcpy(at, name.data(), name.size());
  return out;
}

// nameBytes has a meaning only when this returns true; it is also written when the length is then
// refused.
bool ParseHandshakeHeader(const uint8_t* bytes, size_t size, uint32_t magic, uint16_t& nameBytes) {
  if (bytes == nullptr || size != kHandshakeHeaderSize) return false;
  const uint8_t* at = bytes;
  if (Get<uint32_t>(at) != magic) return false;
  if (Get<uint16_t>(at) != kWireVersion) return false;
  nameBytes = Get<uint16_t>(at);
  return nameBytes > 0 && nameBytes <= kMaxNameBytes;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes && name.find('\0') == std::string_view::npos;
}

// The widths add up to kAudioHeaderSize: 8 bytes of magic, version and type, 24 for six 32-bit
// fields, 16 for the two times and 8 for the lengths. A new field must change that constant and
// ParseAudioHeader as well.
std::array<uint8_t, kAudioHeaderSize> EncodeAudioHeader(const AudioHeader& h) {
  std::array<uint8_t, kAudioHeaderSize> out{};
  uint8_t* at = out.data();
  Put<uint32_t>(at, kAudioMagic);
  Put<uint16_t>(at, kWireVersion);
  Put<uint16_t>(at, kAudioType);
  Put<int32_t>(at, h.sampleRate);
  Put<int32_t>(at, h.channels);
  Put<int32_t>(at, h.samples);
  Put<uint32_t>(at, h.fourcc);
  Put<int32_t>(at, h.strideBytes);
  Put<uint32_t>(at, 0);
  Put<int64_t>(at, h.timecode);
  Put<int64_t>(at, h.timestamp);
  Put<uint32_t>(at, h.metadataBytes);
  Put<uint32_t>(at, h.dataBytes);
  return out;
}

bool ParseAudioHeader(const uint8_t* bytes, size_t size, AudioHeader& out) {
  if (bytes == nullptr || size != kAudioHeaderSize) return false;
  const uint8_t* at = bytes;
  if (Get<uint32_t>(at) != kAudioMagic) return false;
  if (Get<uint16_t>(at) != kWireVersion) return false;
  if (Get<uint16_t>(at) != kAudioType) return false;
  // Filled apart from out, which stays untouched unless every check passes.
  AudioHeader h;
  h.sampleRate = Get<int32_t>(at);
  h.channels = Get<int32_t>(at);
  h.samples = Get<int32_t>(at);
  h.fourcc = Get<uint32_t>(at);
  h.strideBytes = Get<int32_t>(at);
  uint32_t reserved = Get<uint32_t>(at);
  h.timecode = Get<int64_t>(at);
  h.timestamp = Get<int64_t>(at);
  h.metadataBytes = Get<uint32_t>(at);
  h.dataBytes = Get<uint32_t>(at);

  if (reserved != 0) return false;
  // Negative values are refused before the casts to uint64_t below, where -1 would turn into a
  // huge number.
  if (h.sampleRate < 0 || h.sampleRate > kMaxSampleRate) return false;
  if (h.channels < 0 || h.channels > kMaxChannels) return false;
  if (h.samples < 0 || h.samples > kMaxSamples) return false;
  if (h.strideBytes < 0 || uint64_t(h.strideBytes) > uint64_t(kMaxSamples) * 4) return false;
  if (h.metadataBytes > kMaxMetadataBytes) return false;
  // Two channels with a stride of 1920 bytes need exactly 3840 bytes of data; zero channels or a
  // zero stride allow none.
  if (uint64_t(h.dataBytes) != uint64_t(h.channels) * uint64_t(h.strideBytes)) return false;
  if (h.dataBytes > kMaxDataBytes) return false;
  // Planar float with data must hold every sample of every channel; a frame
  // without data is carried as such.
  if (h.fourcc == kNdiFourccFltp && h.dataBytes > 0 && uint64_t(h.strideBytes) < uint64_t(h.samples) * 4)
    return false;
  out = h;
  return true;
}

bool ValidMetadata(std::string_view metadata) { return metadata.find('\0') == std::string_view::npos; }

}  // namespace osmivane::ndi_standin
