/*
 * Finds ADTS frames by testing seven-byte windows, with one header test behind both the yes-or-no
 * probe and the splitter. The splitter works on the caller's backlog, so a frame cut off in one
 * call is completed by a later one.
 */
#include "transport/srt/codec/adts_frames.h"

#include "transport/srt/codec/adts_header.h"

namespace osmivane::srt {
namespace {

size_t HeaderSize(const uint8_t* h) { return (h[1] & 1) ? kAdtsHeaderSize : kAdtsHeaderSize + 2; }
// The length counts the header too: bytes 3 to 5 of 0x50 0x2E 0x7F give 0 + 368 + 3 = 371.
size_t FrameSize(const uint8_t* h) { return static_cast<size_t>((h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5); }

// Seven bytes at h that read as an ADTS header.
bool IsAdtsHeader(const uint8_t* h) {
  const int index = (h[2] >> 2) & 15;
  // The length test keeps the payload size from wrapping below zero and makes the splitter advance
  // past each frame.
  return h[0] == 0xFF && (h[1] & 0xF6) == 0xF0 && index < 13 && FrameSize(h) >= HeaderSize(h);
}

}  // namespace

bool HoldsAdtsHeader(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i + kAdtsHeaderSize <= n; ++i) {
    if (IsAdtsHeader(bytes + i)) return true;
  }
  return false;
}

void SplitAdtsFrames(std::vector<uint8_t>& backlog, const uint8_t* bytes, size_t n, const AdtsFrameHandler& handle) {
  backlog.insert(backlog.end(), bytes, bytes + n);
  const uint8_t* b = backlog.data();
  const size_t size = backlog.size();
  size_t i = 0;
  while (size - i >= kAdtsHeaderSize) {
    const uint8_t* h = b + i;
    if (!IsAdtsHeader(h)) {
      ++i;
      continue;
    }
    const int index = (h[2] >> 2) & 15;
    const size_t header = HeaderSize(h);
    const size_t frame = FrameSize(h);
    if (frame > size - i) break;  // the rest of the frame comes with the next PES
    AdtsFrame f;
    f.payload = h + header;
    f.size = frame - header;
    f.rate = AdtsSamplingRate(index);
    f.channelConfiguration = (h[2] & 1) << 2 | h[3] >> 6;
    f.objectType = (h[2] >> 6) + 1;
    f.samplingIndex = index;
    handle(f);
    i += frame;
  }
  // Erased only after the loop, because the payloads handed out point into the backlog.
  backlog.erase(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(i));
  if (backlog.size() > kAdtsBacklogLimit) backlog.clear();
}

}  // namespace osmivane::srt
