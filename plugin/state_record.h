#pragma once
// StateRecord: the fields of the state chunk, read from a chunk into one
// record and written from one record. The plug-in's getState and setState
// and the text editing of scripted hosts (state_texts.h) all go through it.
//
// Layout (little-endian; a string is an int32 byte length and its UTF-8 bytes):
//   "QVK1" marker, version, accent, editor width, editor height, preset name,
//   modified, parameter count, the values as doubles, host bypass   (version 1)
//   send host, send stream id, send passphrase, host bypass          (version 2)
//   NDI source, receive host, stream id, passphrase, host bypass     (version 3)
// Each version ends with the host-bypass value, which the framework reads at
// the position the reader stops at, so readers of every version find it: the
// record holds the bypass values between the parts, not the last one.
//
// Chunks come from preset files that users exchange: every read is bounded.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/iplug/ibytechunk.h"
#include "platform/iplug/iplug_config.h"
#include "plugin/text_settings.h"

namespace osmivane {

inline constexpr int32_t kStateMarker = static_cast<int32_t>(iplug::FourCC("QVK1"));
inline constexpr int32_t kStateVersion = 3;

struct StateRecord {
  int32_t version = kStateVersion;
  int32_t accent = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string presetName;
  int32_t modified = 0;
  std::vector<double> values;  // as many as the chunk holds, ours or not
  int32_t valuesBypass = 0;    // the host bypass after the values (version 2 on)
  SendSettings send;           // version 2 on
  int32_t sendBypass = 0;      // the host bypass after the send texts (version 3 on)
  ReceiveSettings receive;     // version 3 on
};

// The parts of a chunk in order; a read stops at the first broken one.
enum class StatePart { kNotOurs, kNone, kHeader, kValues, kSend, kReceive };

struct StateRead {
  StatePart whole = StatePart::kNotOurs;  // the last part read whole
  int end = -1;  // after the last field of the chunk's version; -1 unless it was read whole

  bool Reached(StatePart part) const { return whole >= part; }
};

// Reads the chunk at `pos` into `record`: each part whole, and of a broken
// parameter list the values before the break. kNotOurs when the chunk does
// not begin with the marker.
StateRead ReadStateRecord(const iplug::IByteChunk& chunk, int pos, StateRecord& record);

// Appends the fields of `record` in the current layout (every part, whatever
// its version field says) up to the receive texts; the host bypass that ends
// the chunk is the caller's. False when memory runs out.
bool WriteStateRecord(const StateRecord& record, iplug::IByteChunk& chunk);

inline void PutInt(iplug::IByteChunk& chunk, int32_t value) { chunk.Put(&value); }

}  // namespace osmivane
