/*
 * Answers a plug-in's requests for REAPER's host interface with a single track whose name, number
 * and colour the host can change. The plug-in fetches functions by name through GetApi and a track
 * pointer through GetParent, then hands that pointer to the functions. Those have no object of
 * their own, so the track pointer leads them to the mutex and the data. The same mutex guards the
 * setters and the log of requested names, so host and plug-in may call from different threads.
 */
#include "tools/vst3host/reaper_stand_in.h"

#include <cstring>

namespace osmivane::host {

namespace {
constexpr uint32_t kCustomColourBit = 0x1000000;
constexpr size_t kNameBufferBytes = 512;  // what the plug-in hands in
}  // namespace

// Turns 0xRRGGBB into a value with red in the low byte and the custom bit on top: 0x102030 becomes
// 0x1302010. The bit keeps black, 0x1000000, apart from the 0 that SetColour stores for no colour.
uint32_t NativeColour(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = rgb & 0xFF;
  return kCustomColourBit | (b << 16) | (g << 8) | r;
}

const v3_reaper_host_application_cpp ReaperStandIn::kTable = [] {
  v3_reaper_host_application_cpp t{};
  FaceT::FillUnknown(t);
  t.reaper.get_reaper_api = [](void* self, const char* name) { return FaceT::Of(self)->GetApi(name); };
  t.reaper.get_reaper_parent = [](void* self, uint32_t which) { return FaceT::Of(self)->GetParent(which); };
  t.reaper.reaper_extended = [](void*, uint32_t, void*, void*, void*) -> void* { return nullptr; };
  return t;
}();

ReaperStandIn::ReaperStandIn(ReaperTrack track, std::set<std::string> withheld)
    : mTrack(std::move(track)), mWithheld(std::move(withheld)) {}

v3_result ReaperStandIn::Query(const v3_tuid iid, void** out) {
  if (vst3abi::SameIid(iid, v3_funknown_iid) || vst3abi::SameIid(iid, v3_reaper_host_application_iid)) {
    *out = mFace.Pointer();
    return V3_OK;
  }
  *out = nullptr;
  return V3_NO_INTERFACE;
}

void ReaperStandIn::SetName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mMutex);
  mTrack.name = name;
}
void ReaperStandIn::SetNumber(double number) {
  std::lock_guard<std::mutex> lock(mMutex);
  mTrack.number = number;
}
void ReaperStandIn::SetColour(std::optional<uint32_t> colour) {
  std::lock_guard<std::mutex> lock(mMutex);
  mTrack.nativeColour = colour ? NativeColour(*colour) : 0;
}
std::vector<std::string> ReaperStandIn::Requested() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequested;
}

void* ReaperStandIn::GetApi(const char* name) {
  if (name == nullptr) return nullptr;
  {
    // Logged before the lookup, so withheld and unknown names appear in Requested too, and a
    // repeated request appears again.
    std::lock_guard<std::mutex> lock(mMutex);
    mRequested.emplace_back(name);
  }
  if (mWithheld.count(name)) return nullptr;
  if (std::strcmp(name, "GetSetMediaTrackInfo_String") == 0) return reinterpret_cast<void*>(&TrackInfoString);
  if (std::strcmp(name, "GetMediaTrackInfo_Value") == 0) return reinterpret_cast<void*>(&TrackInfoValue);
  if (std::strcmp(name, "ColorFromNative") == 0) return reinterpret_cast<void*>(&ColorFromNative);
  return nullptr;
}

void* ReaperStandIn::GetParent(uint32_t which) {
  std::lock_guard<std::mutex> lock(mMutex);
  return which == 1 && mTrack.exists ? &mTrackHandle : nullptr;
}

bool ReaperStandIn::TrackInfoString(void* track, const char* parm, char* buffer, bool set) {
  // The name can only be read: a call with set is refused and leaves the track unchanged.
  if (track == nullptr || parm == nullptr || buffer == nullptr || set) return false;
  if (std::strcmp(parm, "P_NAME") != 0) return false;
  auto* handle = static_cast<Track*>(track);
  std::lock_guard<std::mutex> lock(*handle->mutex);
  if (handle->data->nameFails) return false;
  const std::string& name = handle->data->name;
  // Copies at most 511 bytes and then a zero, so a name of 600 bytes is cut to 511. The caller's
  // buffer must have room for the copied bytes and the zero.
  const size_t n = name.size() < kNameBufferBytes - 1 ? name.size() : kNameBufferBytes - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return true;
}

double ReaperStandIn::TrackInfoValue(void* track, const char* parm) {
  if (track == nullptr || parm == nullptr) return 0.0;
  auto* handle = static_cast<Track*>(track);
  std::lock_guard<std::mutex> lock(*handle->mutex);
  if (std::strcmp(parm, "I_CUSTOMCOLOR") == 0) {
    return static_cast<double>(handle->data->nativeColour);
  }
  if (std::strcmp(parm, "IP_TRACKNUMBER") == 0) return handle->data->number;
  // An unknown parameter gives the same 0.0 as a track without a custom colour.
  return 0.0;
}

void ReaperStandIn::ColorFromNative(int native, int* red, int* green, int* blue) {
  // The custom bit lies above the three colour bytes and drops out here: 0x1302010 gives red 0x10,
  // green 0x20 and blue 0x30, the reverse of NativeColour.
  const auto v = static_cast<uint32_t>(native);
  if (red) *red = static_cast<int>(v & 0xFF);
  if (green) *green = static_cast<int>((v >> 8) & 0xFF);
  if (blue) *blue = static_cast<int>((v >> 16) & 0xFF);
}

}  // namespace osmivane::host
