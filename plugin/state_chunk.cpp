// The state chunk: the plug-in's whole state as the host's project and the
// preset files keep it. Its fields are read and written by StateRecord
// (state_record.h, which gives the layout); this file takes them from the
// plug-in and applies them to it.
//
// A chunk that carries the marker but is broken is refused (-1) rather than
// taken for something else. What it held before the break is applied, part by
// part in the chunk's order: a broken header applies nothing; broken values
// leave the accent, the editor size and the values before the break (the
// rest at their defaults); broken texts leave everything before them. The
// preset marks and the parameter notifications follow a whole chunk only.

#include <algorithm>
#include <cmath>
#include <new>

#include "plugin/accent_palette.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"
#include "plugin/state_record.h"

namespace osmivane {

namespace {

// Far above any editor size; keeps the float-to-integer steps defined for
// whatever sizes a chunk carries (the size is constrained afterwards).
constexpr float kLargestEditorSide = 1.0e6f;

// Every parameter goes to its default first, so a chunk with fewer values
// leaves the rest there; values beyond ours are ignored. A value that is not
// a finite number takes the parameter's default.
void ApplyValues(iplug::IPlugVST3& plugin, const std::vector<double>& values) {
  for (int i = 0; i < kNumParams; ++i) plugin.GetParam(i)->SetToDefault();
  const size_t ours = std::min(values.size(), static_cast<size_t>(kNumParams));
  for (size_t k = 0; k < ours; ++k) {
    iplug::IParam* param = plugin.GetParam(static_cast<int>(k));
    param->Set(std::isfinite(values[k]) ? values[k] : param->GetDefault());
  }
}

}  // namespace

std::string Osmivane::CurrentPresetName() const {
  std::lock_guard<std::mutex> lock(mPresets.mPresetMutex);
  return mPresets.mCurrentPresetName;
}

bool Osmivane::PresetModified() const {
  std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
  return mPresets.mPresetModified;
}

void Osmivane::ResetPresetMarks(bool modified) {
  std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
  mPresets.mChunkModified = modified;
  mPresets.mParamSnapshot.clear();
  mPresets.mPresetModified = false;
  mShared.mTakeSnapshot.store(true);
}

std::array<int, 2> Osmivane::StoredEditorSize() const {
  std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
  return mPresets.mStoredEditorSize;
}

bool Osmivane::SerializeState(iplug::IByteChunk& chunk) const { return WriteStateChunk(chunk, StateUse::kProject); }

int Osmivane::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
  return ReadStateChunk(chunk, startPos, StateUse::kProject);
}

bool Osmivane::WriteStateChunk(iplug::IByteChunk& chunk, StateUse use) const {
  StateRecord record;
  record.accent = mShared.mAccentIndex.load();
  record.presetName = CurrentPresetName();
  {
    std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
    record.modified = mPresets.mPresetModified || mPresets.mChunkModified ? 1 : 0;
  }
  // The size is stored free of the screen scale.
  if (GetUI()) {
    const float drawScale = EditorDrawScale();
    record.width = static_cast<int>(static_cast<float>(kEditorWidth) * drawScale);
    record.height = static_cast<int>(static_cast<float>(kEditorHeight) * drawScale);
  } else {
    const float screenScale = mShared.mScreenScale.load() > 0.0f ? mShared.mScreenScale.load() : 1.0f;
    record.width = static_cast<int>(std::lroundf(static_cast<float>(GetEditorWidth()) / screenScale));
    record.height = static_cast<int>(std::lroundf(static_cast<float>(GetEditorHeight()) / screenScale));
  }
  record.values = ParameterValues();
  const int32_t bypass = GetBypassed() ? 1 : 0;
  record.valuesBypass = record.sendBypass = bypass;
  record.send = GetSendSettings();
  record.receive = GetReceiveSettings();
  // Presets travel between users: their passphrases stay behind.
  if (use == StateUse::kPreset) {
    record.send.srtPassphrase.clear();
    record.receive.srtPassphrase.clear();
  }
  if (!WriteStateRecord(record, chunk)) return false;
  try {
    PutInt(chunk, bypass);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int Osmivane::ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, StateUse use) {
  StateRecord record;
  const StateRead read = ReadStateRecord(chunk, startPos, record);
  if (read.whole == StatePart::kNotOurs) return iplug::IPlugVST3::UnserializeState(chunk, startPos);
  return ApplyState(record, read, use);
}

int Osmivane::ApplyState(StateRecord& record, const StateRead& read, StateUse use) {
  if (!read.Reached(StatePart::kHeader)) return -1;

  const int32_t accent = record.accent < 0 || record.accent >= static_cast<int32_t>(AccentPalette.size()) ? 0 : record.accent;
  if (mShared.mAccentIndex.exchange(accent) != accent) mShared.mRebuildUI.store(true);
  RestoreEditorSize(record.width, record.height);
  ApplyValues(*this, record.values);
  if (!read.Reached(StatePart::kValues)) return -1;
  {
    std::lock_guard<std::mutex> lock(mPresets.mPresetMutex);
    mPresets.mCurrentPresetName = record.presetName;
  }
  const bool keepPassphrases = use == StateUse::kPreset;
  if (record.version >= 2) {
    if (!read.Reached(StatePart::kSend)) return -1;
    SendSettings send = GetSendSettings();
    send.srtHost = std::move(record.send.srtHost);
    send.srtStreamId = std::move(record.send.srtStreamId);
    if (!keepPassphrases) send.srtPassphrase = std::move(record.send.srtPassphrase);
    SetSendSettings(send);
  }
  if (record.version >= 3) {
    if (!read.Reached(StatePart::kReceive)) return -1;
    ReceiveSettings receive = GetReceiveSettings();
    receive.ndiSourceName = std::move(record.receive.ndiSourceName);
    receive.srtHost = std::move(record.receive.srtHost);
    receive.srtStreamId = std::move(record.receive.srtStreamId);
    if (!keepPassphrases) receive.srtPassphrase = std::move(record.receive.srtPassphrase);
    SetReceiveSettings(receive);
  }
  ResetPresetMarks(record.modified != 0);
  for (int i = 0; i < kNumParams; ++i) {
    OnParamChange(i);
    OnParamChangeUI(i, iplug::kPresetRecall);
  }
  return read.end;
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
    std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
    mPresets.mStoredEditorSize = {width, height};
  }
  if (GetUI() || width <= 0 || height <= 0) return;
  const float screenScale = mShared.mScreenScale.load();
  int w = static_cast<int>(std::lroundf(std::min(static_cast<float>(width) * screenScale, kLargestEditorSide)));
  int h = static_cast<int>(std::lroundf(std::min(static_cast<float>(height) * screenScale, kLargestEditorSide)));
  ConstrainEditorResize(w, h);
  SetEditorSize(w, h);
}

}  // namespace osmivane
