// Feeds arbitrary bytes to the state chunk reader and to the text editor of
// saved states, as a damaged or hostile preset file would: each must fail or
// succeed within the chunk, never read outside it.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "plugin/osmivane.h"
#include "plugin/state_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static osmivane::Osmivane* plugin = new osmivane::Osmivane(iplug::InstanceInfo{});
  if (size > (1u << 20)) return 0;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  const int pos = plugin->UnserializeState(chunk, 0);
  if (pos < -1 || pos > chunk.Size()) std::abort();
  // A state whose texts can be edited is a state the plug-in reads.
  iplug::IByteChunk edited;
  const bool editable = osmivane::EditStateTexts(chunk, edited, [](osmivane::SendSettings& send, osmivane::ReceiveSettings&) {
    send.srtStreamId = "edited";
  });
  if (editable && plugin->UnserializeState(edited, 0) < 0) std::abort();
  // Whatever was restored must write out and read back.
  iplug::IByteChunk again;
  if (!plugin->SerializeState(again) || plugin->UnserializeState(again, 0) != again.Size() - 4) std::abort();
  return 0;
}
