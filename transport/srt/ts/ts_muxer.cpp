#include "transport/srt/ts/ts_muxer.h"

#include <algorithm>
#include <cstring>

#include "engine/utf8_cut.h"
#include "transport/srt/ts/psi_section.h"
#include "transport/srt/ts/ts_constants.h"

namespace osmivane::srt {
namespace {

constexpr size_t kTsHeaderSize = 4;
constexpr size_t kTsPayloadSize = kTsPacketSize - kTsHeaderSize;  // 184
constexpr size_t kPesHeaderSize = 14;
constexpr size_t kPcrFieldSize = 8;  // adaptation field with a PCR, length byte included
constexpr size_t kMaxSectionSize = kTsPayloadSize - 1;  // after the pointer field

constexpr uint8_t kSync = 0x47;
constexpr uint8_t kUnitStart = 0x40;
constexpr uint8_t kPayloadOnly = 0x10;
constexpr uint8_t kAdaptationAndPayload = 0x30;
constexpr uint8_t kPcrFlag = 0x10;

// The fixed leading bytes of each table, before section_length is filled in.
constexpr uint8_t kPatSection[] = {0x00, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                   0x00, 0x01, 0xE0 | (kTsPmtPid >> 8), kTsPmtPid & 0xFF};
constexpr uint8_t kPmtHead[] = {0x02, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                0xE0 | (kTsAudioPid >> 8), kTsAudioPid & 0xFF, 0xF0, 0x00};
constexpr uint8_t kBssdRegistration[] = {0x05, 0x04, 'B', 'S', 'S', 'D'};
constexpr uint8_t kSdtHead[] = {0x42, 0xF0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                0x00, 0x01, 0xFF, 0x00, 0x01, 0xFC};
constexpr uint8_t kServiceDescriptorTag = 0x48;
constexpr uint8_t kDigitalRadioService = 0x02;

void WritePts(uint8_t* p, uint64_t pts) {
  p[0] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
  p[1] = static_cast<uint8_t>(pts >> 22);
  p[2] = static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1);
  p[3] = static_cast<uint8_t>(pts >> 7);
  p[4] = static_cast<uint8_t>(((pts << 1) & 0xFE) | 1);
}

void WritePesHeader(uint8_t* h, bool pcm, size_t payloadSize, uint64_t pts) {
  const size_t length = (payloadSize + 8) & 0xFFFF;  // written modulo 65536
  h[0] = 0x00;
  h[1] = 0x00;
  h[2] = 0x01;
  h[3] = pcm ? kPesStreamIdPrivate1 : kPesStreamIdAudio;
  h[4] = static_cast<uint8_t>(length >> 8);
  h[5] = static_cast<uint8_t>(length);
  h[6] = 0x84;  // data_alignment_indicator
  h[7] = 0x80;  // PTS only
  h[8] = 0x05;  // PES_header_data_length
  WritePts(h + 9, pts);
}

void WritePcr(uint8_t* p, uint64_t base) {
  p[0] = static_cast<uint8_t>(base >> 25);
  p[1] = static_cast<uint8_t>(base >> 17);
  p[2] = static_cast<uint8_t>(base >> 9);
  p[3] = static_cast<uint8_t>(base >> 1);
  p[4] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E);
  p[5] = 0x00;
}

// Adaptation-field size (length byte included) of a packet with `remaining`
// PES bytes still to place: enough stuffing that the PES ends with the packet.
size_t AdaptationSize(size_t remaining, bool pcr) {
  const size_t room = pcr ? kTsPayloadSize - kPcrFieldSize : kTsPayloadSize;
  if (remaining < room) return kTsPayloadSize - remaining;
  return pcr ? kPcrFieldSize : 0;
}

// A DVB text without a leading character-table byte is read in the default
// Latin table; 0x15 selects UTF-8. ASCII reads the same either way and keeps
// no selector.
constexpr char kUtf8TableSelector = 0x15;

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name as the SDT carries it, at most `maxBytes` with its selector, cut on
// a character boundary.
std::string DvbName(std::string_view name, size_t maxBytes) {
  if (IsAscii(name)) return std::string(CutUtf8(name, maxBytes));
  std::string field(1, kUtf8TableSelector);
  field += CutUtf8(name, maxBytes - 1);
  return field;
}

}  // namespace

void TsMuxer::Begin(bool pcm, std::string_view serviceName, std::string_view providerName) {
  mPcm = pcm;
  mServiceName = DvbName(serviceName, kMaxServiceBytes);
  mProviderName = DvbName(providerName, kMaxProviderBytes);
  mCounters = {};
  mForceTables = true;
  mTablesSent = false;
  mPcrSent = false;
  mLastUnitTime = 0;
}

uint8_t TsMuxer::NextCounter(uint16_t pid) {
  const Slot slot = pid == kTsAudioPid ? kAudioSlot
                    : pid == kTsPmtPid ? kPmtSlot
                    : pid == kTsSdtPid ? kSdtSlot
                                       : kOtherSlot;
  const uint8_t value = mCounters[slot];
  mCounters[slot] = static_cast<uint8_t>((value + 1) & 0x0F);
  return value;
}

void TsMuxer::WriteAccessUnit(const uint8_t* payload, size_t size, uint64_t t, TsPacketSink& out) {
  if (mForceTables || !mTablesSent || t >= mLastTablesTime + kTableInterval) {
    WritePat(out);
    WritePmt(out);
    WriteSdt(out);
    mForceTables = false;
    mTablesSent = true;
    mLastTablesTime = t;
  }
  // A PCR whenever the next unit, as far from this one as this one is from
  // the last, would lie more than 40 ms after the last PCR: waiting until 40 ms
  // have passed would leave gaps of up to 40 ms plus a unit (42.7 ms for AAC at
  // 48 kHz), which broadcast analysers flag.
  const uint64_t spacing = t - mLastUnitTime;
  mLastUnitTime = t;
  const bool withPcr = !mPcrSent || t + spacing > mLastPcrTime + kPcrInterval;
  if (withPcr) {
    mLastPcrTime = t;
    mPcrSent = true;
  }
  WritePes(payload, size, t + kPtsOffset, withPcr, t, out);
}

void TsMuxer::WritePat(TsPacketSink& out) {
  uint8_t s[sizeof(kPatSection) + 4];
  std::memcpy(s, kPatSection, sizeof(kPatSection));
  WritePsiPacket(kTsPatPid, s, FinishPsiSection(s, sizeof(kPatSection)), out);
}

void TsMuxer::WritePmt(TsPacketSink& out) {
  uint8_t s[32];
  size_t n = sizeof(kPmtHead);
  std::memcpy(s, kPmtHead, n);
  const uint8_t esInfoLength = mPcm ? sizeof(kBssdRegistration) : 0;
  s[n++] = mPcm ? kStreamTypePrivate : kStreamTypeAac;
  s[n++] = 0xE0 | (kTsAudioPid >> 8);
  s[n++] = kTsAudioPid & 0xFF;
  s[n++] = 0xF0;
  s[n++] = esInfoLength;
  if (mPcm) {
    std::memcpy(s + n, kBssdRegistration, sizeof(kBssdRegistration));
    n += sizeof(kBssdRegistration);
  }
  WritePsiPacket(kTsPmtPid, s, FinishPsiSection(s, n), out);
}

void TsMuxer::WriteSdt(TsPacketSink& out) {
  // Both names were made to fit one packet when the stream began.
  const size_t p = mProviderName.size();
  const size_t sn = mServiceName.size();
  const size_t loop = 5 + p + sn;
  uint8_t s[160];
  size_t n = sizeof(kSdtHead);
  std::memcpy(s, kSdtHead, n);
  s[n++] = static_cast<uint8_t>(0x80 | (loop >> 8));  // running, not scrambled
  s[n++] = static_cast<uint8_t>(loop & 0xFF);
  s[n++] = kServiceDescriptorTag;
  s[n++] = static_cast<uint8_t>(3 + p + sn);
  s[n++] = kDigitalRadioService;
  s[n++] = static_cast<uint8_t>(p);
  std::memcpy(s + n, mProviderName.data(), p);
  n += p;
  s[n++] = static_cast<uint8_t>(sn);
  std::memcpy(s + n, mServiceName.data(), sn);
  n += sn;
  WritePsiPacket(kTsSdtPid, s, FinishPsiSection(s, n), out);
}

void TsMuxer::WritePsiPacket(uint16_t pid, const uint8_t* section, size_t size, TsPacketSink& out) {
  uint8_t packet[kTsPacketSize];
  std::memset(packet, 0xFF, sizeof(packet));
  packet[0] = kSync;
  packet[1] = static_cast<uint8_t>(kUnitStart | ((pid >> 8) & 0x1F));
  packet[2] = static_cast<uint8_t>(pid & 0xFF);
  packet[3] = static_cast<uint8_t>(kPayloadOnly | NextCounter(pid));
  packet[4] = 0x00;  // pointer_field
  std::memcpy(packet + 5, section, std::min(size, kMaxSectionSize));
  out.SendPacket(packet);
}

void TsMuxer::WritePes(const uint8_t* payload, size_t size, uint64_t pts, bool withPcr,
                       uint64_t pcrBase, TsPacketSink& out) {
  uint8_t header[kPesHeaderSize];
  WritePesHeader(header, mPcm, size, pts & kTsTimeMask);
  const size_t total = kPesHeaderSize + size;
  // Copies bytes [from, from + n) of the PES (header then payload) to `dst`.
  auto copyPes = [&](uint8_t* dst, size_t from, size_t n) {
    if (from < kPesHeaderSize) {
      const size_t h = std::min(n, kPesHeaderSize - from);
      std::memcpy(dst, header + from, h);
      dst += h;
      from += h;
      n -= h;
    }
    if (n > 0) std::memcpy(dst, payload + (from - kPesHeaderSize), n);
  };
  uint8_t packet[kTsPacketSize];
  for (size_t placed = 0; placed < total;) {
    const bool first = placed == 0;
    const bool pcr = first && withPcr;
    const size_t d = AdaptationSize(total - placed, pcr);
    packet[0] = kSync;
    packet[1] = static_cast<uint8_t>((first ? kUnitStart : 0) | (kTsAudioPid >> 8));
    packet[2] = kTsAudioPid & 0xFF;
    packet[3] = static_cast<uint8_t>((d > 0 ? kAdaptationAndPayload : kPayloadOnly) |
                                     NextCounter(kTsAudioPid));
    if (d > 0) {
      packet[4] = static_cast<uint8_t>(d - 1);
      if (d >= 2) {
        packet[5] = pcr ? kPcrFlag : 0x00;
        std::memset(packet + 6, 0xFF, d - 2);
        if (pcr) WritePcr(packet + 6, pcrBase & kTsTimeMask);
      }
    }
    const size_t n = kTsPayloadSize - d;
    copyPes(packet + kTsHeaderSize + d, placed, n);
    placed += n;
    out.SendPacket(packet);
  }
}

}  // namespace osmivane::srt
