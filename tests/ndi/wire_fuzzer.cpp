// libFuzzer target for the stand-in runtime's wire parser: whatever a peer
// sends, a header it accepts describes a self-consistent frame.
#include <cstdlib>

#include "platform/ndi/standin_registry.h"
#include "platform/ndi/standin_wire.h"
#include "platform/ndi/ndi_runtime_api.h"

using namespace osmivane::ndi_standin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AudioHeader header;
  // The size check comes first because the parser is told it has a full header, whatever the
  // input's real length.
  if (size >= kAudioHeaderSize && ParseAudioHeader(data, kAudioHeaderSize, header)) {
    // Widening before the multiplication keeps a product from wrapping in a narrower type and
    // matching dataBytes by accident.
    if (uint64_t(header.dataBytes) != uint64_t(header.channels) * uint64_t(header.strideBytes)) std::abort();
    // Float frames without data are exempt, as the parser accepts them with a stride of 0.
    if (header.fourcc == kNdiFourccFltp && header.dataBytes > 0 &&
        uint64_t(header.strideBytes) < uint64_t(header.samples) * 4)
      std::abort();
    if (header.channels > kMaxChannels || header.metadataBytes > kMaxMetadataBytes) std::abort();
  }
  uint16_t nameBytes = 0;
  if (size >= kHandshakeHeaderSize && ParseHandshakeHeader(data, kHandshakeHeaderSize, kHelloMagic, nameBytes) &&
      (nameBytes == 0 || nameBytes > kMaxNameBytes))
    std::abort();
  // The result is ignored; this call only looks for crashes on arbitrary text.
  ParseEntry(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
