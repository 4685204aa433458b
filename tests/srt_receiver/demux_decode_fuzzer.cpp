// libFuzzer target: arbitrary bytes into the demuxer and on into the real
// decoding (AAC decoder, 302M unpacking, fades, resampler, ring). The first
// byte chooses the track and whether valid tables come first (so that the
// fuzzer reaches the PES and codec paths without finding CRCs), or whether
// the bytes go straight to the decoders as PES payloads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "transport/srt/receive_stream.h"
#include "transport/srt/ts/psi_section.h"
#include "transport/srt/ts/ts_demuxer.h"

namespace {

using osmivane::AudioRing;
using osmivane::PlayoutState;
using namespace osmivane::srt;

// One packet on `pid` carrying `section` after a pointer field of 0.
std::vector<uint8_t> SectionPacket(uint16_t pid, std::vector<uint8_t> section) {
  section[1] = static_cast<uint8_t>(0xB0 | ((section.size() + 1) >> 8));
  section[2] = static_cast<uint8_t>(section.size() + 1);
  section.resize(section.size() + 4);
  FinishPsiSection(section.data(), section.size() - 4);
  std::vector<uint8_t> p(188, 0xFF);
  p[0] = 0x47;
  p[1] = static_cast<uint8_t>(0x40 | (pid >> 8));
  p[2] = static_cast<uint8_t>(pid);
  p[3] = 0x10;
  p[4] = 0x00;
  std::memcpy(p.data() + 5, section.data(), section.size());
  return p;
}

const std::vector<std::vector<uint8_t>>& Tables() {
  static const std::vector<std::vector<uint8_t>> tables = {
      SectionPacket(0x0000, {0x00, 0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00}),
      SectionPacket(0x1000, {0x02, 0, 0, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00,  //
                             0x0F, 0xE1, 0x00, 0xF0, 0x00,                                       // AAC
                             0x06, 0xE1, 0x01, 0xF0, 0x06, 0x05, 0x04, 'B', 'S', 'S', 'D',       // 302M
                             0x03, 0xE1, 0x02, 0xF0, 0x00,                                       // MP2
                             0x81, 0xE1, 0x03, 0xF0, 0x00}),                                     // AC-3
  };
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  static const std::unique_ptr<AudioRing> ring = std::make_unique<AudioRing>(4096);
  PlayoutState playout;
  playout.hostRate.store((mode & 0x20) ? 44100.0 : 48000.0);
  ReceiveStream stream(*ring, playout);

  if (mode & 0x10) {
    // Straight into the decoders, in pieces as PES payloads would come.
    const TsTrackKind kind = (mode & 0x01) ? kTrackPcm : kTrackAac;
    for (size_t at = 0; at < size; at += 400) {
      const size_t n = size - at < 400 ? size - at : 400;
      if (mode & 0x40) stream.BridgeGap(static_cast<int64_t>(at) * 900);
      stream.TakePes(kind, data + at, n, static_cast<int64_t>(at) * 1800);
    }
    return 0;
  }

  TsDemuxer demuxer;
  demuxer.ChooseTrack(1 + ((mode >> 1) & 7));
  if (mode & 0x01) {
    for (const auto& p : Tables()) demuxer.ParsePacket(p.data(), stream);
  }
  uint8_t packet[188];
  for (size_t at = 0; at < size; at += 188) {
    const size_t n = size - at < 188 ? size - at : 188;
    std::memset(packet, 0xFF, sizeof packet);
    std::memcpy(packet, data + at, n);
    packet[0] = 0x47;
    demuxer.ParsePacket(packet, stream);
  }
  return 0;
}
