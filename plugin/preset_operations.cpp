// Preset operations: list, load, save (asking before replacing), save as
// with the pending save the idle work runs, delete. UI thread. They work on
// the preset files (services/presets), take and restore the state through
// the state chunk for a preset's use, and keep the current preset name and
// the modified marks in step. Failures reach the user as message boxes.

#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/graphics/igraphics.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"
#include "plugin/state_record.h"
#include "services/presets/preset_file.h"
#include "services/presets/preset_names.h"
#include "services/presets/preset_store.h"

namespace osmivane {
namespace {

constexpr const char* kLoadTitle = "Load preset";
constexpr const char* kSaveTitle = "Save preset";
constexpr const char* kDeleteTitle = "Delete preset";

std::filesystem::path RequirePresetFolder() {
  std::filesystem::path folder = PresetFolder();
  if (folder.empty()) throw std::runtime_error("there is no application-data folder to keep presets in");
  return folder;
}

bool EntryExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace

// A scripted host that answers boxes comes first: it asked to.
iplug::EMsgBoxResult Osmivane::ShowMessageBox(const std::string& text, const char* title,
                                              iplug::EMsgBoxType type) const {
  if (iplug::IMessageBoxes* boxes = GetMessageBoxes()) return boxes->ShowMessageBox(text.c_str(), title, type);
  if (iplug::IGraphics* g = GetUI()) return g->ShowMessageBox(text.c_str(), title, type);
  return iplug::kNoResult;
}

bool Osmivane::PresetWasModified() const {
  std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
  return mPresets.mPresetModified || mPresets.mChunkModified;
}

std::vector<PresetRecord> Osmivane::ListUserPresets() const {
  try {
    return CollectPresets(kPresetFormat, PresetFolder());
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<PresetRecord> Osmivane::FindUserPreset(const std::string& name) const {
  for (PresetRecord& record : ListUserPresets()) {
    if (record.name == name) return std::move(record);
  }
  return std::nullopt;
}

// Nothing changes unless the whole state is good: the chunk is read to its
// end before anything of it is applied.
void Osmivane::LoadPreset(const PresetRecord& listed) {
  try {
    PresetRecord record;
    std::string error;
    if (!ReadPreset(kPresetFormat, listed.path, record, error)) {
      ShowMessageBox("Could not load the preset: " + error, kLoadTitle, iplug::kMB_OK);
      return;
    }
    iplug::IByteChunk chunk;
    chunk.PutBytes(record.state.data(), static_cast<int>(record.state.size()));
    int32_t marker = 0;
    if (chunk.Get(&marker, 0) < 0 || marker != kStateMarker) {
      ShowMessageBox("Could not load the preset: it does not hold an Osmivane state.", kLoadTitle, iplug::kMB_OK);
      return;
    }
    StateRecord state;
    const StateRead read = ReadStateRecord(chunk, 0, state);
    if (read.end < 0) {
      ShowMessageBox("Could not load the preset: its state is damaged.", kLoadTitle, iplug::kMB_OK);
      return;
    }
    ApplyState(state, read, StateUse::kPreset);
    InformHostOfEveryParameter();
    if (GetUI()) SendEditorCurrentValues();
    RestorePresetScale();
    {
      std::lock_guard<std::mutex> lock(mPresets.mPresetMutex);
      mPresets.mCurrentPresetName = record.name;
    }
    ResetPresetMarks(false);
  } catch (const std::exception& e) {
    ShowMessageBox(std::string("Could not load the preset: ") + e.what(), kLoadTitle, iplug::kMB_OK);
  }
}

// Begin for every parameter, then every value, then end for every one, so
// the host takes the preset as one change. The way through the normalized
// value can move a shaped value by a rounding step; the preset's own value
// is put back, so a loaded preset holds exactly what was saved.
void Osmivane::InformHostOfEveryParameter() {
  const std::vector<double> values = ParameterValues();
  for (int i = 0; i < kNumParams; ++i) BeginInformHostOfParamChangeFromUI(i);
  for (int i = 0; i < kNumParams; ++i) {
    SendParameterValueFromUI(i, GetParam(i)->GetNormalized());
    GetParam(i)->Set(values[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < kNumParams; ++i) EndInformHostOfParamChangeFromUI(i);
}

// The open editor takes the scale the preset was saved with. With the editor
// closed the stored size already went to the framework with the state.
void Osmivane::RestorePresetScale() {
  if (!GetUI()) return;
  const int storedWidth = StoredEditorSize()[0];
  if (storedWidth <= 0) return;
  const float wanted = static_cast<float>(storedWidth) / static_cast<float>(kEditorWidth);
  const float current =
      std::trunc(static_cast<float>(kEditorWidth) * EditorDrawScale()) / static_cast<float>(kEditorWidth);
  if (std::fabs(wanted - current) > 0.01f) ResizeEditorToScale(wanted);
}

void Osmivane::SavePreset(const std::string& typed, bool ask) {
  std::optional<std::string> oldName;  // set once the new name is in place
  bool wasModified = false;
  const auto putBack = [&] {
    if (!oldName) return;
    {
      std::lock_guard<std::mutex> lock(mPresets.mPresetMutex);
      mPresets.mCurrentPresetName = *oldName;
    }
    ResetPresetMarks(wasModified);
  };
  try {
    const std::string name = CleanPresetName(typed);
    if (name.empty()) return;
    const std::filesystem::path folder = RequirePresetFolder();
    if (ask && EntryExists(UniquePresetPath(kPresetFormat, folder, name))) {
      const std::string question = "A preset named \"" + name + "\" already exists. Replace it?";
      if (ShowMessageBox(question, kSaveTitle, iplug::kMB_YESNO) != iplug::kYES) return;
    }
    {
      std::lock_guard<std::mutex> lock(mPresets.mPresetMutex);
      oldName = std::exchange(mPresets.mCurrentPresetName, name);
    }
    // The saved state carries the preset as not modified.
    wasModified = PresetWasModified();
    ResetPresetMarks(false);
    iplug::IByteChunk chunk;
    std::string error;
    bool ok = WriteStateChunk(chunk, StateUse::kPreset);
    if (ok) {
      ok = WritePreset(kPresetFormat, folder, name, {chunk.GetData(), chunk.GetData() + chunk.Size()}, error);
    }
    if (ok) return;
    putBack();
    ShowMessageBox("Could not save the preset: " + (error.empty() ? "the state could not be taken" : error),
                   kSaveTitle, iplug::kMB_OK);
  } catch (const std::exception& e) {
    putBack();
    ShowMessageBox(std::string("Could not save the preset: ") + e.what(), kSaveTitle, iplug::kMB_OK);
  }
}

bool Osmivane::RequestPresetSave(const std::string& typed) {
  const std::string name = CleanPresetName(typed);
  bool otherExists = false;
  try {
    const std::filesystem::path folder = PresetFolder();
    otherExists = !name.empty() && !folder.empty() && name != CurrentPresetName() &&
                  EntryExists(UniquePresetPath(kPresetFormat, folder, name));
  } catch (const std::exception&) {
    // SavePreset meets the same failure and shows it.
  }
  if (!otherExists) {
    SavePreset(name, false);
    return false;
  }
  mUi.mPendingSaveName = name;
  return true;
}

void Osmivane::DeletePreset(const PresetRecord& record) {
  try {
    std::string error;
    if (!RemovePresetFile(record.path, error)) {
      ShowMessageBox("Could not delete the preset: " + error, kDeleteTitle, iplug::kMB_OK);
    }
  } catch (const std::exception& e) {
    ShowMessageBox(std::string("Could not delete the preset: ") + e.what(), kDeleteTitle, iplug::kMB_OK);
  }
}

std::vector<std::string> Osmivane::PresetNames() {
  std::vector<std::string> names;
  for (const PresetRecord& record : ListUserPresets()) names.push_back(record.name);
  return names;
}

iplug::PresetOutcome Osmivane::RunPresetCommand(iplug::PresetCommand command, const std::string& name) {
  using iplug::PresetOutcome;
  switch (command) {
    case iplug::PresetCommand::kSave: SavePreset(name, false); return PresetOutcome::kDone;
    case iplug::PresetCommand::kSaveAs: return RequestPresetSave(name) ? PresetOutcome::kParked : PresetOutcome::kDone;
    case iplug::PresetCommand::kLoad:
    case iplug::PresetCommand::kDelete: {
      const std::optional<PresetRecord> record = FindUserPreset(name);
      if (!record) return PresetOutcome::kNoSuchPreset;
      if (command == iplug::PresetCommand::kLoad) {
        LoadPreset(*record);
      } else {
        DeletePreset(*record);
      }
      return PresetOutcome::kDone;
    }
  }
  return PresetOutcome::kUnsupported;
}

}  // namespace osmivane
