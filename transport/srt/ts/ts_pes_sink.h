#pragma once
// TsPesSink: where the demuxer hands the chosen track's audio. The mirror of
// the muxer's TsPacketSink: the demuxer knows transport packets and PES
// framing, the sink knows the codecs (the receiver's ReceiveStream; tests
// record what arrives).
//
// Called on the demuxer's thread only, from within TsDemuxer::ParsePacket.

#include <cstddef>
#include <cstdint>

#include "transport/srt/ts/ts_track.h"

namespace osmivane::srt {

class TsPesSink {
 public:
  virtual ~TsPesSink() = default;
  // The chosen track lost packets before the PES that follows: bridge the
  // time up to `pts` (90 kHz, -1 when the PES has none) and count a dropout.
  virtual void BridgeGap(int64_t pts) = 0;
  // One complete PES payload of the chosen track, of the given kind.
  // `payload` is valid only during the call; `pts` is -1 when the PES has none.
  virtual void TakePes(TsTrackKind kind, const uint8_t* payload, size_t size, int64_t pts) = 0;
  // The 90 kHz time just after the audio taken so far, -1 when none; the
  // demuxer measures PTS jumps against it.
  virtual int64_t ExpectedPts() const { return -1; }
};

}  // namespace osmivane::srt
