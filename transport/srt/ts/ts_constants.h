#pragma once
// The constants of the transport stream that the SRT sender produces: one
// program with one audio elementary stream, AAC in ADTS or SMPTE 302M PCM.

#include <cstddef>
#include <cstdint>

namespace osmivane::srt {

inline constexpr size_t kTsPacketSize = 188;          // sync byte 0x47
inline constexpr size_t kTsPacketsPerDatagram = 7;    // per SRT message
inline constexpr size_t kSrtPayloadSize = 1316;       // 7 x 188
inline constexpr uint16_t kTsPatPid = 0x0000;
inline constexpr uint16_t kTsSdtPid = 0x0011;
inline constexpr uint16_t kTsPmtPid = 0x1000;
inline constexpr uint16_t kTsAudioPid = 0x0100;       // also carries the PCR
inline constexpr uint8_t kStreamTypeAac = 0x0F;       // AAC in ADTS
inline constexpr uint8_t kStreamTypePrivate = 0x06;   // SMPTE 302M, registration "BSSD"
inline constexpr uint8_t kPesStreamIdAudio = 0xC0;    // AAC
inline constexpr uint8_t kPesStreamIdPrivate1 = 0xBD; // SMPTE 302M
inline constexpr uint64_t kPtsOffset = 9000;          // 100 ms of 90 kHz ticks
inline constexpr uint64_t kPcrInterval = 3600;        // 40 ms at most between PCRs
inline constexpr uint64_t kTableInterval = 9000;      // 100 ms between PAT/PMT/SDT
inline constexpr int kPcmBlockFrames = 480;           // 10 ms at 48 kHz per 302M PES
inline constexpr int kAes3BlockFrames = 192;          // the 302M frame counter wraps here
inline constexpr uint64_t kTsClockHz = 90000;
inline constexpr uint64_t kTsTimeMask = (uint64_t{1} << 33) - 1;  // PTS and PCR wrap at 2^33

static_assert(kSrtPayloadSize == kTsPacketSize * kTsPacketsPerDatagram);

}  // namespace osmivane::srt
