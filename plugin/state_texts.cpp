#include "plugin/state_texts.h"

#include <algorithm>
#include <new>

#include "plugin/state_record.h"

namespace osmivane {

bool EditStateTexts(const iplug::IByteChunk& state, iplug::IByteChunk& edited,
                    const std::function<void(SendSettings&, ReceiveSettings&)>& edit) {
  StateRecord record;
  const StateRead read = ReadStateRecord(state, 0, record);
  if (read.end < 0) return false;
  // The current layout has a host bypass after every part: an older state's
  // last one (what its framework reads) stands for those it lacks.
  const int32_t version = record.version;
  int rest = read.end;
  int32_t lastBypass = 0;
  if (version < 3) {
    rest = state.Get(&lastBypass, read.end);
    if (rest < 0) return false;
    if (version < 2) record.valuesBypass = lastBypass;
    record.sendBypass = lastBypass;
  }
  edit(record.send, record.receive);
  record.version = std::max(version, kStateVersion);

  // From the end of the record on the original bytes stay as they are: the
  // last bypass and whatever a later version or the framework put after it.
  edited.Clear();
  if (!WriteStateRecord(record, edited)) return false;
  try {
    if (version < 3) PutInt(edited, lastBypass);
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
