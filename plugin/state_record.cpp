/*
 * Turns the bytes of a state chunk into a StateRecord and back. Reading checks the marker, then
 * moves one ChunkReader through header, values, send and receive parts, raising `whole` after each
 * part that succeeds, so a caller can still use what came before a break. Writing appends the same
 * fields in the same order, so a change to one side needs the same change on the other.
 */
#include "plugin/state_record.h"

#include <new>

namespace osmivane {
namespace {

// Reads fields in turn; after the first failed read every later one fails.
class ChunkReader {
 public:
  ChunkReader(const iplug::IByteChunk& chunk, int pos) : mChunk(chunk), mPos(pos) {}

  bool Int(int32_t& value) { return Step(mPos < 0 ? -1 : mChunk.Get(&value, mPos)); }
  bool Double(double& value) { return Step(mPos < 0 ? -1 : mChunk.Get(&value, mPos)); }
  bool Str(std::string& value) { return Step(mPos < 0 ? -1 : mChunk.GetStr(value, mPos)); }
  int Pos() const { return mPos >= 0 && mPos <= mChunk.Size() ? mPos : -1; }

 private:
  // A negative position is kept, and the readers above pass it on as -1 instead of touching the
  // chunk, which lets calls be chained with &&.
  bool Step(int next) {
    mPos = next;
    return next >= 0;
  }
  const iplug::IByteChunk& mChunk;
  int mPos;
};

// Fields 2 to 8, after the marker. The marker matched: a broken header is a
// broken chunk, not a parameter list.
bool ReadHeader(ChunkReader& in, StateRecord& r, int32_t& count) {
  return in.Int(r.version) && in.Int(r.accent) && in.Int(r.width) && in.Int(r.height) && in.Str(r.presetName) &&
         in.Int(r.modified) && in.Int(count) && count >= 0;
}

// The values the chunk holds, one by one: a break keeps those before it.
bool ReadValues(ChunkReader& in, int32_t count, std::vector<double>& values) {
  // Growing by one value per successful read keeps a false count from reserving memory: a count of
  // 1000 with bytes for three doubles leaves three values and returns false.
  for (int32_t k = 0; k < count; ++k) {
    double value = 0.0;
    if (!in.Double(value)) return false;
    values.push_back(value);
  }
  return true;
}

// The bypass read first here is the one that ends a version 1 chunk, where it is left to the
// framework.
bool ReadSend(ChunkReader& in, StateRecord& r) {
  return in.Int(r.valuesBypass) && in.Str(r.send.srtHost) && in.Str(r.send.srtStreamId) &&
         in.Str(r.send.srtPassphrase);
}

bool ReadReceive(ChunkReader& in, StateRecord& r) {
  return in.Int(r.sendBypass) && in.Str(r.receive.ndiSourceName) && in.Str(r.receive.srtHost) &&
         in.Str(r.receive.srtStreamId) && in.Str(r.receive.srtPassphrase);
}

}  // namespace

StateRead ReadStateRecord(const iplug::IByteChunk& chunk, int pos, StateRecord& record) {
  StateRead read;
  int32_t marker = 0;
  if (pos < 0 || chunk.Get(&marker, pos) < 0 || marker != kStateMarker) return read;
  read.whole = StatePart::kNone;
  // Clears what an earlier read left, since values are appended and parts an older version lacks
  // must stay empty. Without the marker the caller's record is untouched.
  record = StateRecord{};
  ChunkReader in(chunk, pos + 4);
  int32_t count = 0;
  if (!ReadHeader(in, record, count)) return read;
  read.whole = StatePart::kHeader;
  if (!ReadValues(in, count, record.values)) return read;
  read.whole = StatePart::kValues;
  if (record.version >= 2) {
    if (!ReadSend(in, record)) return read;
    read.whole = StatePart::kSend;
  }
  // A later version, say 5, passes both tests too: its known fields are read and `end` lies after
  // the receive passphrase.
  if (record.version >= 3) {
    if (!ReadReceive(in, record)) return read;
    read.whole = StatePart::kReceive;
  }
  read.end = in.Pos();
  return read;
}

bool WriteStateRecord(const StateRecord& r, iplug::IByteChunk& chunk) {
  try {
    PutInt(chunk, kStateMarker);
    // Written as it stands although every part follows, so an older record must be raised to 3
    // first, as EditStateTexts does; with 1 here a reader would stop after the values.
    PutInt(chunk, r.version);
    PutInt(chunk, r.accent);
    PutInt(chunk, r.width);
    PutInt(chunk, r.height);
    chunk.PutStr(r.presetName);
    PutInt(chunk, r.modified);
    PutInt(chunk, static_cast<int32_t>(r.values.size()));
    for (const double value : r.values) chunk.Put(&value);
    PutInt(chunk, r.valuesBypass);
    chunk.PutStr(r.send.srtHost);
    chunk.PutStr(r.send.srtStreamId);
    chunk.PutStr(r.send.srtPassphrase);
    PutInt(chunk, r.sendBypass);
    chunk.PutStr(r.receive.ndiSourceName);
    chunk.PutStr(r.receive.srtHost);
    chunk.PutStr(r.receive.srtStreamId);
    chunk.PutStr(r.receive.srtPassphrase);
  } catch (const std::bad_alloc&) {
    // The fields already appended stay in the chunk.
    return false;
  }
  return true;
}

}  // namespace osmivane
