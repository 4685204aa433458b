// The idle work: every 20 ms on the UI thread, with or without an editor.
// Also the editor's size rules and the parameter changes that need a new
// layout.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plugin/accent_palette.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

namespace {

// Relative change of a parameter that counts as leaving the preset.
constexpr double kModifiedTolerance = 1e-6;

}  // namespace

void Osmivane::OnIdle() {
  SyncReceivers();
  SyncNdiSender();
  SyncSrtSender();
  if (GetUI()) mShared.mScreenScale.store(EditorScreenScale());
  FollowHostColour();
  TakeRebuildRequest();
  UpdateTrackLabel();
  RunPendingSave();
  UpdatePresetModified();
  UpdateInfoLine();
}

void Osmivane::FollowHostColour() {
  if (mShared.mAccentIndex.load() != kDawColourAccent) return;
  const int colour = HostColour();
  if (colour != mUi.mHostColour) {
    mUi.mHostColour = colour;
    mShared.mRebuildUI.store(true);
  }
}

// The editor is rebuilt, never patched; not while the user is typing into a
// text entry or has a menu or message box open (the request waits for a
// later tick). Without an editor the
// request is consumed: a new editor is laid out from scratch anyway.
void Osmivane::TakeRebuildRequest() {
  const bool editor = GetUI() != nullptr;
  if (editor && EditorRebuildBlocked()) return;
  if (mShared.mRebuildUI.exchange(false) && editor) RebuildEditor();
}

// The editor's title reads it through its binding.
void Osmivane::UpdateTrackLabel() { mUi.mTrackLabel = TrackLabelFromHost(); }

std::string Osmivane::TitleText() const { return mUi.mTrackLabel.empty() ? "OSMIVANE" : mUi.mTrackLabel; }

void Osmivane::RunPendingSave() {
  if (!mUi.mPendingSaveName) return;
  const std::string name = std::move(*mUi.mPendingSaveName);
  mUi.mPendingSaveName.reset();
  SavePreset(name, true);
}

// The preset's mark: set once a parameter leaves the snapshot taken when the
// preset (or a state) was restored or saved; cleared only by a new snapshot.
void Osmivane::UpdatePresetModified() {
  const std::string presetName = CurrentPresetName();
  bool marked = false;
  {
    std::lock_guard<std::mutex> lock(mPresets.mMarksMutex);
    if (mShared.mTakeSnapshot.exchange(false)) {
      mPresets.mParamSnapshot = ParameterValues();
      mPresets.mPresetModified = mPresets.mChunkModified;
      mPresets.mChunkModified = false;
      return;
    }
    if (mPresets.mPresetModified || presetName.empty() || mPresets.mParamSnapshot.empty()) return;
    const std::vector<double> values = ParameterValues();
    if (values.size() != mPresets.mParamSnapshot.size()) return;
    for (size_t i = 0; i < values.size(); ++i) {
      const double v = values[i];
      if (std::fabs(v - mPresets.mParamSnapshot[i]) > std::max(std::fabs(v), 1.0) * kModifiedTolerance) {
        mPresets.mPresetModified = marked = true;
        break;
      }
    }
  }
  if (marked && GetUI()) SetAllEditorControlsDirty();
}

std::string Osmivane::InfoLineText() const {
  return std::string(kPluginName) + " " + kVersionText + " \u00B7 " + std::to_string(GetLatency()) +
         " samples latency";
}

void Osmivane::UpdateInfoLine() {
  if (!GetUI()) return;
  // The editor's information line reads it through its binding.
  mUi.mInfoLine = InfoLineText();
}

void Osmivane::OnParamChangeUI(int paramIdx, iplug::EParamSource source) {
  // The editor's own edits already reached every control on the parameter;
  // host automation and restored states reach them here, since the pills,
  // segments and knobs show the value they were given rather than poll.
  if (source != iplug::kUI && GetUI()) ShowParamInEditor(paramIdx);
  bool differs = false;
  if (paramIdx == kMode) {
    differs = IntValue(kMode) != mShared.mBuiltMode.load();
  } else if (mShared.mBuiltMode.load() == 1) {
    if (paramIdx == kReceiveFrom) differs = IntValue(kReceiveFrom) != mShared.mBuiltReceiveFrom.load();
    if (paramIdx == kReceiveSrtMode) differs = IntValue(kReceiveSrtMode) != mShared.mBuiltReceiveSrtMode.load();
  } else {
    if (paramIdx == kSrtMode) differs = IntValue(kSrtMode) != mShared.mBuiltSrtMode.load();
    if (paramIdx == kSrtCodec) differs = IntValue(kSrtCodec) != mShared.mBuiltSrtCodec.load();
  }
  if (differs) mShared.mRebuildUI.store(true);
}

bool Osmivane::ConstrainEditorResize(int& width, int& height) const {
  const float scale = GetUI() ? EditorScreenScale() : mShared.mScreenScale.load();
  const int maxWidth = scale > 1.0f ? static_cast<int>(std::lroundf(scale * kEditorMaxWidth)) : kEditorMaxWidth;
  const int maxHeight = scale > 1.0f ? static_cast<int>(std::lroundf(scale * kEditorMaxHeight)) : kEditorMaxHeight;
  const bool valid = width >= kEditorMinWidth && width <= maxWidth && height >= kEditorMinHeight &&
                     height <= maxHeight;
  width = std::clamp(width, kEditorMinWidth, maxWidth);
  height = std::clamp(height, kEditorMinHeight, maxHeight);
  const int clampedWidth = width;
  const int clampedHeight = height;
  if (static_cast<float>(width) / static_cast<float>(height) > kEditorAspect) {
    width = static_cast<int>(std::lroundf(static_cast<float>(height) * kEditorAspect));
  } else {
    height = static_cast<int>(std::lroundf(static_cast<float>(width) / kEditorAspect));
  }
  return valid && width == clampedWidth && height == clampedHeight;
}

void Osmivane::OnParentWindowResize(int width, int height) {
  if (!GetUI()) return;
  const float screenScale = EditorScreenScale();
  mShared.mScreenScale.store(screenScale);
  ConstrainEditorResize(width, height);
  const float drawScale = EditorScale(width, height, screenScale);
  if (std::fabs(drawScale - EditorDrawScale()) > 0.001f) ResizeEditorGraphics(drawScale);
  SetEditorSize(width, height);
}

}  // namespace osmivane

namespace osmivane {

std::string Osmivane::HostStatusLines() const {
  char colour[16] = "none";
  const int hostColour = HostColour();
  if (hostColour >= 0) std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(hostColour));
  const int accent = std::clamp(mShared.mAccentIndex.load(), 0, static_cast<int>(AccentPalette.size()) - 1);
  std::string lines;
  lines += "title: " + TitleText() + "\n";
  lines += "feed name: " + FeedNameFromHost() + "\n";
  lines += "host colour: " + std::string(colour) + "\n";
  lines += "accent: " + std::string(AccentPalette[static_cast<size_t>(accent)].name) + "\n";
  lines += "preset: " + CurrentPresetName() + (PresetModified() ? " (modified)" : "") + "\n";
  lines += "info: " + InfoLineText() + "\n";
  return lines;
}

}  // namespace osmivane
