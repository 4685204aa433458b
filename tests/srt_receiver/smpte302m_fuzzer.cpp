// libFuzzer target for SMPTE 302M unpacking alone: any PES payload either
// reads as a header with whole frames, which unpack to exactly that many
// frames of samples in [-1, 1) on the header's channels, or gives none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transport/srt/codec/smpte302m.h"

using namespace osmivane::srt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<float> planar;
  Smpte302mHeader header;
  if (!ReadSmpte302mHeader(data, size, header)) {
    if (UnpackSmpte302m(data, size, nullptr, 0) != 0) std::abort();
    return 0;
  }
  if (header.channels < 2 || header.channels > 8 || header.channels % 2 != 0) std::abort();
  if (header.packetSize + 4 > size) std::abort();
  planar.assign(static_cast<size_t>(header.channels) * header.frames, 2.0f);
  const int frames = UnpackSmpte302m(data, size, planar.data(), static_cast<size_t>(header.frames));
  if (frames != header.frames) std::abort();
  for (const float s : planar) {
    if (!(s >= -1.0f && s < 1.0f)) std::abort();
  }
  return 0;
}
