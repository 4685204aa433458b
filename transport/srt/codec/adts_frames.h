#pragma once
// ADTS framing on the receiving side: cuts the raw AAC access units out of
// the ADTS frames that a received PES carries. Frames may be split across
// PES packets, so the bytes gather in a backlog owned by the caller.
//
// Plain functions over the caller's backlog; one thread (the receiver's).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace osmivane::srt {

struct AdtsFrame {
  const uint8_t* payload = nullptr;  // the raw access unit after the header
  size_t size = 0;
  int rate = 0;                  // from the sampling-frequency index
  int channelConfiguration = 0;  // 0..7
  int objectType = 0;            // ADTS profile + 1
  int samplingIndex = 0;
};

// Holds at most this many bytes that do not yet form a whole frame.
inline constexpr size_t kAdtsBacklogLimit = 8192;

using AdtsFrameHandler = std::function<void(const AdtsFrame&)>;

// Appends `n` bytes to `backlog` and hands every whole ADTS frame in it to
// `handle`, in order; bytes between frames are skipped one at a time. The
// frame is valid only during the call. A CRC after the header is skipped,
// not checked.
void SplitAdtsFrames(std::vector<uint8_t>& backlog, const uint8_t* bytes, size_t n, const AdtsFrameHandler& handle);

// True when an ADTS header (sync word, layer 0, a sampling index of the
// table, a frame length that holds the header) starts anywhere in the `n`
// bytes with its 7 bytes inside them.
bool HoldsAdtsHeader(const uint8_t* bytes, size_t n);

}  // namespace osmivane::srt
