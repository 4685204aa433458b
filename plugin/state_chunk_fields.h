#pragma once
// The fields of the state chunk as its reader and its text editor see them.
// Every read is bounded: chunks come from preset files that users exchange.

#include <cstdint>
#include <string>

#include "platform/iplug/ibytechunk.h"
#include "platform/iplug/iplug_config.h"

namespace osmivane::state_chunk {

inline constexpr int32_t kStateMarker = static_cast<int32_t>(iplug::FourCC("QVK1"));
inline constexpr int32_t kStateVersion = 3;

// Reads fields in turn; after the first failed read every later one fails.
class ChunkReader {
 public:
  ChunkReader(const iplug::IByteChunk& chunk, int pos) : mChunk(chunk), mPos(pos) {}

  bool Int(int32_t& value) { return Step(mPos < 0 ? -1 : mChunk.Get(&value, mPos)); }
  bool Double(double& value) { return Step(mPos < 0 ? -1 : mChunk.Get(&value, mPos)); }
  bool Str(std::string& value) { return Step(mPos < 0 ? -1 : mChunk.GetStr(value, mPos)); }
  bool Skip32() {
    int32_t ignored = 0;
    return Int(ignored);
  }
  bool Ok() const { return mPos >= 0 && mPos <= mChunk.Size(); }
  int Pos() const { return Ok() ? mPos : -1; }

 private:
  bool Step(int next) {
    mPos = next;
    return next >= 0;
  }
  const iplug::IByteChunk& mChunk;
  int mPos;
};

inline void PutInt(iplug::IByteChunk& chunk, int32_t value) { chunk.Put(&value); }

// Fields 2 to 8, read after the marker.
struct StateHeader {
  int32_t version = 0;
  int32_t accent = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string presetName;
  int32_t modified = 0;
  int32_t count = 0;
};

// The marker matched: a broken header is a broken chunk, not a parameter list.
inline bool ReadHeader(ChunkReader& in, StateHeader& h) {
  return in.Int(h.version) && in.Int(h.accent) && in.Int(h.width) && in.Int(h.height) && in.Str(h.presetName) &&
         in.Int(h.modified) && in.Int(h.count) && h.count >= 0;
}

inline bool HasMarker(const iplug::IByteChunk& chunk, int pos) {
  int32_t marker = 0;
  return pos >= 0 && chunk.Get(&marker, pos) >= 0 && marker == kStateMarker;
}

}  // namespace osmivane::state_chunk
