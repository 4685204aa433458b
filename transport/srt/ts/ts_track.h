#pragma once
// The audio tracks of a received transport stream: TsTrack as the demuxer
// reads it from the PMT and measures it from the PES packets, and
// TrackListEntry as the SRT receiver publishes it for the track picker.
//
// Plain values; TsTrack lives on the receiver's thread, TrackListEntry lists
// are copied under the receiver's mutex.

#include <cstdint>
#include <string>

namespace osmivane::srt {

// AAC in ADTS and SMPTE 302M are played; every other listed stream is shown
// but not played.
enum TsTrackKind : int32_t { kTrackAac = 0, kTrackPcm = 1, kTrackOther = 2 };

struct TsTrack {
  uint16_t pid = 0;
  TsTrackKind kind = kTrackOther;
  std::string codec;     // "AAC", "PCM", "MP2", "AC-3", "E-AC-3", "Opus", "DTS", "AAC in LATM"
  std::string language;  // up to 3 printable ASCII characters; empty when none
  int32_t rate = 0;      // 0 until measured from the first PES
  int32_t channels = 0;  // 0 until measured; for AAC from the ADTS channel configuration
  int32_t bits = 0;      // SMPTE 302M only
  uint64_t payloadBytes = 0;  // elementary-stream bytes since the track was first listed
  // Empty while the payload is what the PMT announces; otherwise why it
  // cannot be played ("not the PCM its stream announces"), shown in place of
  // the codec. Measured like the rest, so a repeated PMT keeps it.
  std::string mismatch;

  // Played: AAC or SMPTE 302M, and the payload is what the PMT says.
  bool Playable() const { return kind != kTrackOther && mismatch.empty(); }
  // The codec as the user is shown it.
  const std::string& ShownCodec() const { return mismatch.empty() ? codec : mismatch; }

  // The same stream of the PMT (measurements aside).
  bool SameStream(const TsTrack& other) const {
    return pid == other.pid && kind == other.kind && codec == other.codec && language == other.language;
  }
};

struct TrackListEntry {
  std::string label;  // "Track 1 · 48 kHz · stereo · AAC 192 kbps"
  bool playable = false;

  bool operator==(const TrackListEntry&) const = default;
};

}  // namespace osmivane::srt
