// The state chunk: the plug-in's whole state as the host's project and the
// preset files keep it.
//
// Layout (little-endian; a string is an int32 byte length and its UTF-8 bytes):
//   "QVK1" marker, version, accent, editor width, editor height, preset name,
//   modified, parameter count, the values as doubles, host bypass   (version 1)
//   send host, send stream id, send passphrase, host bypass          (version 2)
//   NDI source, receive host, stream id, passphrase, host bypass     (version 3)
// Each version ends with the host-bypass value, which the framework reads at
// the position UnserializeState returns, so readers of every version find it.
//
// Chunks come from preset files that users exchange: every read is bounded,
// and a chunk that carries the marker but is broken fails as a whole (-1)
// rather than being taken for something else.

#include <algorithm>
#include <cmath>
#include <new>

#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"
#include "plugin/state_chunk_fields.h"

namespace osmivane {

using namespace state_chunk;

namespace {

constexpr float kEditorAspect = static_cast<float>(kEditorWidth) / static_cast<float>(kEditorHeight);
// Far above any editor size; keeps the float-to-integer steps defined for
// whatever sizes a chunk carries (the size is constrained afterwards).
constexpr float kLargestEditorSide = 1.0e6f;

// Every parameter goes to its default first, so a chunk with fewer values
// leaves the rest there; values beyond ours are read and ignored. A value
// that is not a finite number takes the parameter's default.
bool ReadParameters(iplug::IPlugVST3& plugin, ChunkReader& in, int32_t count) {
  for (int i = 0; i < kNumParams; ++i) plugin.GetParam(i)->SetToDefault();
  for (int32_t k = 0; k < count; ++k) {
    double value = 0.0;
    if (!in.Double(value)) return false;
    if (k >= kNumParams) continue;
    iplug::IParam* param = plugin.GetParam(k);
    param->Set(std::isfinite(value) ? value : param->GetDefault());
  }
  return true;
}

}  // namespace

std::string Osmivane::CurrentPresetName() const {
  std::lock_guard<std::mutex> lock(mPresetMutex);
  return mCurrentPresetName;
}

bool Osmivane::PresetModified() const {
  std::lock_guard<std::mutex> lock(mMarksMutex);
  return mPresetModified;
}

void Osmivane::ResetPresetMarks(bool modified) {
  std::lock_guard<std::mutex> lock(mMarksMutex);
  mChunkModified = modified;
  mParamSnapshot.clear();
  mPresetModified = false;
  mTakeSnapshot.store(true);
}

std::array<int, 2> Osmivane::StoredEditorSize() const {
  std::lock_guard<std::mutex> lock(mMarksMutex);
  return mStoredEditorSize;
}

bool Osmivane::SerializeState(iplug::IByteChunk& chunk) const {
  const bool presetIo = mPresetIo.load();
  const std::string presetName = CurrentPresetName();
  const SendSettings send = GetSendSettings();
  const ReceiveSettings receive = GetReceiveSettings();
  bool modified = false;
  {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    modified = mPresetModified || mChunkModified;
  }
  // The size is stored free of the screen scale.
  int width = 0;
  int height = 0;
  if (GetUI()) {
    const float drawScale = EditorDrawScale();
    width = static_cast<int>(static_cast<float>(kEditorWidth) * drawScale);
    height = static_cast<int>(static_cast<float>(kEditorHeight) * drawScale);
  } else {
    const float screenScale = mScreenScale.load() > 0.0f ? mScreenScale.load() : 1.0f;
    width = static_cast<int>(std::lroundf(static_cast<float>(GetEditorWidth()) / screenScale));
    height = static_cast<int>(std::lroundf(static_cast<float>(GetEditorHeight()) / screenScale));
  }
  const int32_t bypass = GetBypassed() ? 1 : 0;
  try {
    PutInt(chunk, kStateMarker);
    PutInt(chunk, kStateVersion);
    PutInt(chunk, mAccentIndex.load());
    PutInt(chunk, width);
    PutInt(chunk, height);
    chunk.PutStr(presetName);
    PutInt(chunk, modified ? 1 : 0);
    PutInt(chunk, kNumParams);
    for (int i = 0; i < kNumParams; ++i) {
      const double value = Value(i);
      chunk.Put(&value);
    }
    PutInt(chunk, bypass);
    chunk.PutStr(send.srtHost);
    chunk.PutStr(send.srtStreamId);
    chunk.PutStr(presetIo ? std::string() : send.srtPassphrase);
    PutInt(chunk, bypass);
    chunk.PutStr(receive.ndiSourceName);
    chunk.PutStr(receive.srtHost);
    chunk.PutStr(receive.srtStreamId);
    chunk.PutStr(presetIo ? std::string() : receive.srtPassphrase);
    PutInt(chunk, bypass);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int Osmivane::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
  if (!HasMarker(chunk, startPos)) return iplug::IPlugVST3::UnserializeState(chunk, startPos);
  ChunkReader in(chunk, startPos + 4);
  StateHeader header;
  if (!ReadHeader(in, header)) return -1;
  const int32_t version = header.version;
  int32_t accent = header.accent;

  if (accent < 0 || accent > 5) accent = 0;
  if (mAccentIndex.exchange(accent) != accent) mRebuildUI.store(true);
  RestoreEditorSize(header.width, header.height);
  if (!ReadParameters(*this, in, header.count)) return -1;
  {
    std::lock_guard<std::mutex> lock(mPresetMutex);
    mCurrentPresetName = header.presetName;
  }
  const bool presetIo = mPresetIo.load();
  if (version >= 2) {
    SendSettings read;
    if (!(in.Skip32() && in.Str(read.srtHost) && in.Str(read.srtStreamId) && in.Str(read.srtPassphrase))) return -1;
    SendSettings send = GetSendSettings();
    send.srtHost = std::move(read.srtHost);
    send.srtStreamId = std::move(read.srtStreamId);
    if (!presetIo) send.srtPassphrase = std::move(read.srtPassphrase);
    SetSendSettings(send);
  }
  if (version >= 3) {
    ReceiveSettings read;
    if (!(in.Skip32() && in.Str(read.ndiSourceName) && in.Str(read.srtHost) && in.Str(read.srtStreamId) &&
          in.Str(read.srtPassphrase))) {
      return -1;
    }
    ReceiveSettings receive = GetReceiveSettings();
    receive.ndiSourceName = std::move(read.ndiSourceName);
    receive.srtHost = std::move(read.srtHost);
    receive.srtStreamId = std::move(read.srtStreamId);
    if (!presetIo) receive.srtPassphrase = std::move(read.srtPassphrase);
    SetReceiveSettings(receive);
  }
  ResetPresetMarks(header.modified != 0);
  for (int i = 0; i < kNumParams; ++i) {
    OnParamChange(i);
    OnParamChangeUI(i, iplug::kPresetRecall);
  }
  return in.Pos();
}

// Sizes of another aspect than the layout's are not an editor this plug-in
// made: they restore as the layout's own size.
void Osmivane::RestoreEditorSize(int width, int height) {
  if (width > 0 && height > 0 &&
      std::fabs(static_cast<float>(width) / static_cast<float>(height) - kEditorAspect) > 0.01f) {
    width = kEditorWidth;
    height = kEditorHeight;
  }
  {
    std::lock_guard<std::mutex> lock(mMarksMutex);
    mStoredEditorSize = {width, height};
  }
  if (GetUI() || width <= 0 || height <= 0) return;
  const float screenScale = mScreenScale.load();
  int w = static_cast<int>(std::lroundf(std::min(static_cast<float>(width) * screenScale, kLargestEditorSide)));
  int h = static_cast<int>(std::lroundf(std::min(static_cast<float>(height) * screenScale, kLargestEditorSide)));
  ConstrainEditorResize(w, h);
  SetEditorSize(w, h);
}

}  // namespace osmivane
