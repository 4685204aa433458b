#include "plugin/state_texts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plugin/state_chunk_fields.h"

namespace osmivane {

using namespace state_chunk;

bool EditStateTexts(const iplug::IByteChunk& state, iplug::IByteChunk& edited,
                    const std::function<void(SendSettings&, ReceiveSettings&)>& edit) {
  if (!HasMarker(state, 0)) return false;
  ChunkReader in(state, 4);
  StateHeader header;
  if (!ReadHeader(in, header)) return false;
  for (int32_t k = 0; k < header.count; ++k) {
    double ignored = 0.0;
    if (!in.Double(ignored)) return false;
  }
  int32_t bypass = 0;
  if (!in.Int(bypass)) return false;
  const int prefixEnd = in.Pos();  // after field 10
  SendSettings send;
  ReceiveSettings receive;
  int32_t sendBypass = bypass;
  if (header.version >= 2 &&
      !(in.Str(send.srtHost) && in.Str(send.srtStreamId) && in.Str(send.srtPassphrase) && in.Int(sendBypass))) {
    return false;
  }
  if (header.version >= 3 && !(in.Str(receive.ndiSourceName) && in.Str(receive.srtHost) &&
                               in.Str(receive.srtStreamId) && in.Str(receive.srtPassphrase))) {
    return false;
  }
  // From here on the original bytes stay as they are: field 19 and whatever
  // a later version or the framework put after it, or for older versions
  // what followed their last field.
  const int rest = in.Pos();
  if (rest < 0) return false;
  edit(send, receive);

  edited.Clear();
  try {
    edited.PutBytes(state.GetData(), prefixEnd);
    const int32_t version = std::max(header.version, kStateVersion);
    std::memcpy(edited.GetData() + 4, &version, sizeof version);
    edited.PutStr(send.srtHost);
    edited.PutStr(send.srtStreamId);
    edited.PutStr(send.srtPassphrase);
    PutInt(edited, sendBypass);
    edited.PutStr(receive.ndiSourceName);
    edited.PutStr(receive.srtHost);
    edited.PutStr(receive.srtStreamId);
    edited.PutStr(receive.srtPassphrase);
    if (header.version < 3) PutInt(edited, sendBypass);
    edited.PutBytes(state.GetData() + rest, state.Size() - rest);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace osmivane

namespace osmivane {

bool SetStateText(std::string_view key, const std::string& value, SendSettings& send, ReceiveSettings& receive) {
  std::string* const fields[] = {&send.srtHost,        &send.srtStreamId,   &send.srtPassphrase,
                                 &receive.ndiSourceName, &receive.srtHost, &receive.srtStreamId,
                                 &receive.srtPassphrase};
  for (size_t i = 0; i < kStateTextKeys.size(); ++i) {
    if (key == kStateTextKeys[i]) {
      *fields[i] = value;
      return true;
    }
  }
  return false;
}

bool IsSecretStateText(std::string_view key) {
  return key == "send-srt-passphrase" || key == "recv-srt-passphrase";
}

}  // namespace osmivane
