// Host integration: REAPER's track functions, the host track's name and
// colour, and the accent colour that follows it.
//
// REAPER offers its track through its own host interface; other hosts tell
// the plug-in about its track through the VST3 channel context. Every REAPER
// function and the track may be missing; each duty then falls back to the
// channel context, the product name or the palette.

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/utf8_cut.h"
#include "plugin/accent_palette.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

namespace {

constexpr int kCustomColourFlag = 0x1000000;
// The title's label and REAPER's name buffer, in bytes with their terminator.
constexpr size_t kLabelBytes = 560;
constexpr size_t kReaperNameBytes = 512;

// "#n: name", at most kLabelBytes - 1 bytes, cut on a character boundary.
std::string NumberedLabel(int number, const std::string& name) {
  std::string label = "#";
  label += std::to_string(number);
  label += ": ";
  label += name;
  return std::string(CutUtf8(label, kLabelBytes - 1));
}

// A host's double as an int; values that no int holds count as 0.
int ToInt(double value) {
  if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return 0;
  }
  return static_cast<int>(value);
}

}  // namespace

int32_t Osmivane::initialize(const iplug::HostContext& context) {
  mHost.mReaper = iplug::ReaperHost::FromContext(context);
  if (mHost.mReaper) {
    mHost.mGetSetMediaTrackInfoString = reinterpret_cast<decltype(mHost.mGetSetMediaTrackInfoString)>(
        mHost.mReaper->GetReaperApi("GetSetMediaTrackInfo_String"));
    mHost.mGetMediaTrackInfoValue =
        reinterpret_cast<decltype(mHost.mGetMediaTrackInfoValue)>(mHost.mReaper->GetReaperApi("GetMediaTrackInfo_Value"));
    mHost.mColorFromNative = reinterpret_cast<decltype(mHost.mColorFromNative)>(mHost.mReaper->GetReaperApi("ColorFromNative"));
  }
  return iplug::IPlugVST3::initialize(context);
}

void* Osmivane::ReaperTrack() const {
  return mHost.mReaper ? mHost.mReaper->GetReaperParent(iplug::ReaperHost::kParentTrack) : nullptr;
}

std::optional<std::string> Osmivane::ReaperTrackName(void* track) const {
  char name[kReaperNameBytes] = {};
  if (!mHost.mGetSetMediaTrackInfoString(track, "P_NAME", name, false)) return std::nullopt;
  name[sizeof name - 1] = 0;  // a host that filled every byte still gives a terminated name
  // A host that cut a long name to the buffer may have cut inside a character.
  return std::string(CutUtf8(name, sizeof name - 1));
}

std::string Osmivane::FeedNameFromHost() const {
  if (void* track = mHost.mGetSetMediaTrackInfoString ? ReaperTrack() : nullptr) {
    const std::optional<std::string> name = ReaperTrackName(track);
    return name && !name->empty() ? *name : kPluginName;
  }
  const iplug::ChannelContext channel = GetChannelContext();
  return channel.name.empty() ? kPluginName : channel.name;
}

int Osmivane::HostColour() const {
  if (void* track = mHost.mGetMediaTrackInfoValue && mHost.mColorFromNative ? ReaperTrack() : nullptr) {
    const int native = ToInt(mHost.mGetMediaTrackInfoValue(track, "I_CUSTOMCOLOR"));
    if (native & kCustomColourFlag) {
      int red = 0, green = 0, blue = 0;
      mHost.mColorFromNative(native & 0xFFFFFF, &red, &green, &blue);
      return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
    }
  }
  const iplug::ChannelContext channel = GetChannelContext();
  if (channel.hasColour && (channel.colour >> 24) != 0) return static_cast<int>(channel.colour & 0xFFFFFF);
  return -1;
}

iplug::IColor Osmivane::AccentColor(int alpha) const {
  const int index = mShared.mAccentIndex.load();
  return AccentColour(index, index == kDawColourAccent ? HostColour() : -1, alpha);
}

void Osmivane::SetAccentIndex(int index) {
  if (index < 0 || index >= static_cast<int>(AccentPalette.size())) index = 0;
  if (mShared.mAccentIndex.exchange(index) != index) mShared.mRebuildUI.store(true);
}

std::string Osmivane::TrackLabelFromHost() const {
  if (void* track = mHost.mGetSetMediaTrackInfoString && mHost.mGetMediaTrackInfoValue ? ReaperTrack() : nullptr) {
    if (const std::optional<std::string> name = ReaperTrackName(track)) {
      const int number = ToInt(mHost.mGetMediaTrackInfoValue(track, "IP_TRACKNUMBER"));
      if (name->empty()) {
        char label[32];
        std::snprintf(label, sizeof label, "#%d", number);
        return label;
      }
      return NumberedLabel(number, *name);
    }
  }
  const iplug::ChannelContext channel = GetChannelContext();
  if (channel.name.empty()) return {};
  return NumberedLabel(static_cast<int>(channel.index), channel.name);
}

}  // namespace osmivane
