/*
 * Turns PAT and PMT sections into the PMT's PID and a list of audio tracks. IsUsableSection has to
 * pass first, since both readers subtract the CRC size and index the fixed header without a size
 * check of their own. ReadPat yields the PID of the PMT; ReadPmt walks that table and keeps the
 * entries DescribeStream accepts. No state is held between calls.
 */
#include "transport/srt/ts/ts_tables.h"

#include <cstring>

#include "transport/srt/ts/psi_section.h"

namespace osmivane::srt {
namespace {

constexpr size_t kMinSection = 16;
constexpr size_t kCrcSize = 4;
constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;

constexpr uint8_t kLanguageTag = 10;
constexpr uint8_t kRegistrationTag = 5;

// The mask drops the three reserved bits above the PID: E1 00 gives 0x0100.
uint16_t Pid13(const uint8_t* p) { return static_cast<uint16_t>((p[0] & 0x1F) << 8 | p[1]); }
size_t Length12(const uint8_t* p) { return static_cast<size_t>((p[0] & 0x0F) << 8 | p[1]); }

// The codec a stream of type 6 carries, by its DVB or registration
// descriptor; null when the descriptor names none.
const char* PrivateCodec(uint8_t tag, const uint8_t* body, size_t length, bool& pcm) {
  if (tag == kRegistrationTag && length >= 4) {
    if (std::memcmp(body, "BSSD", 4) == 0) {
      pcm = true;
      return "PCM";
    }
    if (std::memcmp(body, "Opus", 4) == 0) return "Opus";
    if (std::memcmp(body, "AC-3", 4) == 0) return "AC-3";
    return nullptr;
  }
  switch (tag) {
    case 0x6A: return "AC-3";
    case 0x7A: return "E-AC-3";
    case 0x7B: return "DTS";
    case 0x7C: return "AAC in LATM";
    default: return nullptr;
  }
}

// The caller guarantees three bytes in `body`. Unprintable ones are skipped, so the result can be
// shorter.
void ReadLanguage(const uint8_t* body, std::string& language) {
  language.clear();
  for (int i = 0; i < 3; ++i) {
    if (body[i] >= 0x20 && body[i] <= 0x7E) language += static_cast<char>(body[i]);
  }
}

}  // namespace

bool IsUsableSection(const uint8_t* s, size_t size) {
  if (size < kMinSection) return false;
  const size_t n = size - kCrcSize;
  const uint32_t stored = uint32_t{s[n]} << 24 | uint32_t{s[n + 1]} << 16 | uint32_t{s[n + 2]} << 8 | s[n + 3];
  return Crc32Mpeg2(s, n) == stored && (s[5] & 1) != 0;
}

std::optional<uint16_t> ReadPat(const uint8_t* s, size_t size) {
  if (s[0] != kPatTableId) return std::nullopt;
  // Entries of 4 bytes follow the 8-byte header. A 16-byte section ends its entries at 12 and so
  // holds exactly one.
  for (size_t i = 8; i + 4 <= size - kCrcSize; i += 4) {
    const unsigned program = s[i] << 8 | s[i + 1];
    if (program != 0) return Pid13(s + i + 2);
  }
  return std::nullopt;
}

std::optional<std::vector<TsTrack>> ReadPmt(const uint8_t* s, size_t size) {
  if (s[0] != kPmtTableId) return std::nullopt;
  const size_t end = size - kCrcSize;
  std::vector<TsTrack> tracks;
  // Skips the program descriptors: with a length of 6 the first stream entry is at 18. A length
  // past the end gives an empty list, not nullopt.
  for (size_t i = 12 + Length12(s + 10); i + 5 <= end;) {
    const uint8_t type = s[i];
    const uint16_t pid = Pid13(s + i + 1);
    const size_t infoLength = Length12(s + i + 3);
    const uint8_t* descriptors = s + i + 5;
    i += 5 + infoLength;
    // Checked before the descriptors are read; an entry overrunning the section is dropped and the
    // earlier tracks stay.
    if (i > end) break;
    TsTrack track;
    track.pid = pid;
    if (DescribeStream(type, descriptors, infoLength, track)) tracks.push_back(std::move(track));
  }
  return tracks;
}

bool DescribeStream(uint8_t type, const uint8_t* d, size_t length, TsTrack& track) {
  switch (type) {
    case 0x03:
    case 0x04: track.codec = "MP2"; break;
    // Type 6 names no codec itself; unless a descriptor below supplies one, the codec stays empty
    // and the stream is not listed.
    case 0x06: break;
    case 0x0F:
      track.codec = "AAC";
      track.kind = kTrackAac;
      break;
    case 0x11: track.codec = "AAC in LATM"; break;
    case 0x81: track.codec = "AC-3"; break;
    case 0x87: track.codec = "E-AC-3"; break;
    default: return false;
  }
  for (size_t i = 0; i + 2 <= length;) {
    const uint8_t tag = d[i];
    const size_t n = d[i + 1];
    const uint8_t* body = d + i + 2;
    if (i + 2 + n > length) break;
    i += 2 + n;
    if (tag == kLanguageTag && n >= 3) {
      ReadLanguage(body, track.language);
    } else if (type == 0x06) {
      bool pcm = false;
      if (const char* codec = PrivateCodec(tag, body, n, pcm)) {
        track.codec = codec;
        if (pcm) track.kind = kTrackPcm;
      }
    }
  }
  return !track.codec.empty();
}

}  // namespace osmivane::srt
