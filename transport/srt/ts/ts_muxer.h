#pragma once
// TsMuxer: writes the one-program transport stream of the SRT sender: PAT, PMT
// and a DVB SDT naming the service, then each access unit as one PES packet on
// the audio PID, with PCRs never more than 40 ms of stream time apart and the
// tables again every 100 ms.
//
// Used by one thread (the sender's); holds no buffers of its own beyond one
// 188-byte packet on the stack per call, so nothing is allocated per packet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/srt/ts/ts_packet_sink.h"

namespace osmivane::srt {

class TsMuxer {
 public:
  // The SDT's names, in bytes with their character-table selector.
  static constexpr size_t kMaxProviderBytes = 40;
  static constexpr size_t kMaxServiceBytes = 80;

  // Restarts the stream for a new connection: codec, the SDT's service and
  // provider names, counters from 0, tables and a PCR due with the next
  // access unit.
  void Begin(bool pcm, std::string_view serviceName, std::string_view providerName);

  // One access unit (an ADTS frame, or a 302M packet of 480 frames) at sample
  // time `t` (90 kHz ticks): tables when due, then one PES, with a PCR when due.
  void WriteAccessUnit(const uint8_t* payload, size_t size, uint64_t t, TsPacketSink& out);

  // One PES on the audio PID; `pts` and `pcrBase` are taken modulo 2^33.
  void WritePes(const uint8_t* payload, size_t size, uint64_t pts, bool withPcr, uint64_t pcrBase,
                TsPacketSink& out);
  void WritePat(TsPacketSink& out);
  void WritePmt(TsPacketSink& out);
  void WriteSdt(TsPacketSink& out);
  // One packet holding one whole section of at most 183 bytes.
  void WritePsiPacket(uint16_t pid, const uint8_t* section, size_t size, TsPacketSink& out);

  bool Pcm() const { return mPcm; }

 private:
  enum Slot { kAudioSlot = 0, kPmtSlot = 1, kSdtSlot = 2, kOtherSlot = 3 };
  uint8_t NextCounter(uint16_t pid);

  bool mPcm = false;
  // As the SDT carries them: cut to their byte counts on a character
  // boundary, with the UTF-8 selector when not plain ASCII.
  std::string mServiceName;
  std::string mProviderName;
  std::array<uint8_t, 4> mCounters{};  // continuity counters, 0..15, by Slot
  bool mForceTables = true;
  bool mTablesSent = false;
  bool mPcrSent = false;
  uint64_t mLastTablesTime = 0;
  uint64_t mLastPcrTime = 0;
  uint64_t mLastUnitTime = 0;  // sample time of the previous access unit
};

}  // namespace osmivane::srt
