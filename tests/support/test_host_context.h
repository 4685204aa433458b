#pragma once
// Host-side test objects for the host integration: a host context that offers
// REAPER's host interface with its track functions and one track, and an
// attribute list for the VST3 channel context.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/iplug/iplug_vst3.h"
#include "platform/iplug/vst3/com_object.h"

namespace osmivane::testing {

// One REAPER track as the test host keeps it. The track pointer REAPER hands
// out is the address of this record.
struct ReaperTrack {
  std::string name;
  bool nameCallFails = false;
  double number = 1;
  double nativeColour = 0;  // REAPER's native form: 0xBBGGRR, 0x1000000 when the track has its own
};

// REAPER's native colour for red, green and blue, with the own-colour flag.
inline double NativeColour(int red, int green, int blue) {
  return static_cast<double>(0x1000000 | (blue << 16) | (green << 8) | red);
}

// A host context that offers REAPER's interface. The three functions may be
// left out one by one, and the track may be absent.
struct ReaperHostContext {
  struct Reaper {
    static const v3_reaper_host_application_cpp kTable;
    iplug::vst3::Face<v3_reaper_host_application_cpp, ReaperHostContext> face{&kTable, nullptr};
  };
  static const v3_funknown kTable;
  iplug::vst3::Face<v3_funknown, ReaperHostContext> face{&kTable, this};
  Reaper reaper;
  ReaperTrack trackRecord;
  bool hasTrack = true;
  bool offerName = true;
  bool offerValue = true;
  bool offerColour = true;

  ReaperHostContext() { reaper.face.owner = this; }
  ReaperHostContext(const ReaperHostContext&) = delete;
  v3_funknown** Ptr() { return reinterpret_cast<v3_funknown**>(&face); }

  static bool GetSetMediaTrackInfoString(void* track, const char* name, char* buffer, bool set) {
    auto* t = static_cast<ReaperTrack*>(track);
    if (set || std::strcmp(name, "P_NAME") != 0 || t->nameCallFails) return false;
    std::strncpy(buffer, t->name.c_str(), 511);
    return true;
  }
  static double GetMediaTrackInfoValue(void* track, const char* name) {
    auto* t = static_cast<ReaperTrack*>(track);
    if (std::strcmp(name, "I_CUSTOMCOLOR") == 0) return t->nativeColour;
    if (std::strcmp(name, "IP_TRACKNUMBER") == 0) return t->number;
    return 0;
  }
  static void ColorFromNative(int colour, int* red, int* green, int* blue) {
    *red = colour & 0xFF;
    *green = (colour >> 8) & 0xFF;
    *blue = (colour >> 16) & 0xFF;
  }
};

inline const v3_funknown ReaperHostContext::kTable = [] {
  using F = iplug::vst3::Face<v3_funknown, ReaperHostContext>;
  v3_funknown t{};
  t.query_interface = [](void* self, const v3_tuid iid, void** out) -> v3_result {
    if (iplug::vst3::SameIid(iid, v3_reaper_host_application_iid)) {
      *out = &F::Of(self)->reaper.face;
      return V3_OK;
    }
    if (iplug::vst3::SameIid(iid, v3_funknown_iid)) {
      *out = self;
      return V3_OK;
    }
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  t.ref = [](void*) -> uint32_t { return 1; };
  t.unref = [](void*) -> uint32_t { return 1; };
  return t;
}();

inline const v3_reaper_host_application_cpp ReaperHostContext::Reaper::kTable = [] {
  using F = iplug::vst3::Face<v3_reaper_host_application_cpp, ReaperHostContext>;
  v3_reaper_host_application_cpp t{};
  t.query_interface = [](void* self, const v3_tuid, void** out) -> v3_result {
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  t.ref = [](void*) -> uint32_t { return 1; };
  t.unref = [](void*) -> uint32_t { return 1; };
  t.reaper.get_reaper_api = [](void* self, const char* name) -> void* {
    const ReaperHostContext* host = F::Of(self);
    if (std::strcmp(name, "GetSetMediaTrackInfo_String") == 0 && host->offerName)
      return reinterpret_cast<void*>(&GetSetMediaTrackInfoString);
    if (std::strcmp(name, "GetMediaTrackInfo_Value") == 0 && host->offerValue)
      return reinterpret_cast<void*>(&GetMediaTrackInfoValue);
    if (std::strcmp(name, "ColorFromNative") == 0 && host->offerColour)
      return reinterpret_cast<void*>(&ColorFromNative);
    return nullptr;
  };
  t.reaper.get_reaper_parent = [](void* self, uint32_t which) -> void* {
    ReaperHostContext* host = F::Of(self);
    return which == 1 && host->hasTrack ? &host->trackRecord : nullptr;
  };
  t.reaper.reaper_extended = [](void*, uint32_t, void*, void*, void*) -> void* { return nullptr; };
  return t;
}();

// The attributes a host sends with a channel-context update.
struct ChannelAttributes {
  static const v3_attribute_list_cpp kTable;
  iplug::vst3::Face<v3_attribute_list_cpp, ChannelAttributes> face{&kTable, this};
  std::u16string name;
  bool hasName = true;
  int64_t index = 0;
  bool hasIndex = true;
  int64_t colour = 0;  // ARGB
  bool hasColour = true;
  v3_attribute_list** Ptr() { return reinterpret_cast<v3_attribute_list**>(&face); }
};

inline const v3_attribute_list_cpp ChannelAttributes::kTable = [] {
  using F = iplug::vst3::Face<v3_attribute_list_cpp, ChannelAttributes>;
  v3_attribute_list_cpp t{};
  t.query_interface = [](void* self, const v3_tuid, void** out) -> v3_result {
    *out = nullptr;
    return V3_NO_INTERFACE;
  };
  t.ref = [](void*) -> uint32_t { return 1; };
  t.unref = [](void*) -> uint32_t { return 1; };
  t.attrlist.get_int = [](void* self, const char* id, int64_t* value) -> v3_result {
    const ChannelAttributes* a = F::Of(self);
    if (std::strcmp(id, "channel index") == 0 && a->hasIndex) {
      *value = a->index;
      return V3_OK;
    }
    if (std::strcmp(id, "channel color") == 0 && a->hasColour) {
      *value = a->colour;
      return V3_OK;
    }
    return V3_FALSE;
  };
  t.attrlist.get_string = [](void* self, const char* id, int16_t* out, uint32_t bytes) -> v3_result {
    const ChannelAttributes* a = F::Of(self);
    if (std::strcmp(id, "channel name") != 0 || !a->hasName || bytes < 2) return V3_FALSE;
    const size_t units = std::min<size_t>(a->name.size(), bytes / 2 - 1);
    std::memcpy(out, a->name.data(), units * 2);
    out[units] = 0;
    return V3_OK;
  };
  return t;
}();

// A channel context as the binding hands it to the plug-in.
inline iplug::ChannelContext Channel(const std::string& name, int64_t index, uint32_t argb = 0) {
  iplug::ChannelContext context;
  context.name = name;
  context.index = index;
  context.hasIndex = true;
  context.colour = argb;
  context.hasColour = argb != 0;
  return context;
}

}  // namespace osmivane::testing
