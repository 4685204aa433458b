#pragma once
// The stand-in runtime's wire format between a sender and its receivers over
// TCP on 127.0.0.1. All integers little-endian.
//
//   hello   (receiver -> sender): magic "OSMH", version u16, name length u16, receiver name
//   welcome (sender -> receiver): magic "OSMW", version u16, name length u16, full source name
//   audio   (sender -> receiver): the 56-byte header below, then metadata, then data
//
// Audio header: magic "OSMA" u32, version u16, type u16 (1 = audio), sample rate i32,
// channels i32, samples i32, FourCC u32, channel stride in bytes i32, reserved u32 (0),
// timecode i64, timestamp i64, metadata length u32, data length u32.
//
// The parser is strict: anything outside these bounds is malformed, and the
// reader drops the connection rather than hand the frame on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace osmivane::ndi_standin {

inline constexpr uint16_t kWireVersion = 1;
inline constexpr uint32_t kHelloMagic = 0x484D534F;    // "OSMH"
inline constexpr uint32_t kWelcomeMagic = 0x574D534F;  // "OSMW"
inline constexpr uint32_t kAudioMagic = 0x414D534F;    // "OSMA"
inline constexpr uint16_t kAudioType = 1;

inline constexpr size_t kHandshakeHeaderSize = 8;
inline constexpr size_t kAudioHeaderSize = 56;
inline constexpr size_t kMaxNameBytes = 1024;
inline constexpr int32_t kMaxChannels = 64;
inline constexpr int32_t kMaxSamples = 16384;
inline constexpr int32_t kMaxSampleRate = 768000;
inline constexpr uint32_t kMaxMetadataBytes = 65536;
inline constexpr uint64_t kMaxDataBytes = uint64_t(kMaxChannels) * kMaxSamples * 4;

struct AudioHeader {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t samples = 0;
  uint32_t fourcc = 0;
  int32_t strideBytes = 0;
  int64_t timecode = 0;
  int64_t timestamp = 0;
  uint32_t metadataBytes = 0;
  uint32_t dataBytes = 0;
};

// Hello or welcome: the 8-byte header followed by the name.
std::vector<uint8_t> EncodeHandshake(uint32_t magic, std::string_view name);
// Reads the 8-byte header: true with the name length when magic and version
// match and the length is within bounds.
bool ParseHandshakeHeader(const uint8_t* bytes, size_t size, uint32_t magic, uint16_t& nameBytes);
// A name carries no NUL byte and is not empty.
bool ValidName(std::string_view name);

std::array<uint8_t, kAudioHeaderSize> EncodeAudioHeader(const AudioHeader& header);
// True when the header is well formed: bounds on channels, samples, rate and
// sizes, data length = channels x stride, and for "FLTp" with data a stride of
// at least samples x 4.
bool ParseAudioHeader(const uint8_t* bytes, size_t size, AudioHeader& out);
// Metadata is text: no NUL byte inside.
bool ValidMetadata(std::string_view metadata);

}  // namespace osmivane::ndi_standin
