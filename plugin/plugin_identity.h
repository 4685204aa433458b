#pragma once
// Who the plug-in is to hosts: names, version, ids.

#include <cstdint>

#include "platform/iplug/iplug_config.h"

namespace osmivane {

inline constexpr const char* kPluginName = "Osmivane";
inline constexpr const char* kMakerName = "Quorvellan";
inline constexpr const char* kVersionText = "0.6.3";
inline constexpr int kVersion = iplug::VendorVersion(0, 6, 3);
inline constexpr uint32_t kUniqueId = iplug::FourCC("QvKr");
inline constexpr uint32_t kMakerId = iplug::FourCC("Qvln");
inline constexpr uint32_t kClassIdWord1 = 0xF2AEE70D;
inline constexpr uint32_t kClassIdWord2 = 0x00DE4F4E;
inline constexpr const char* kMakerWebHost = "quorvellan.com";
inline constexpr const char* kChannelIO = "1-1 4-4 6-6 8-8 2-2";
inline constexpr int kEditorWidth = 880;
inline constexpr int kEditorHeight = 562;
// The editor's size limits at a screen scale of 1, and the layout's aspect
// ratio, which every size the editor takes keeps.
inline constexpr int kEditorMinWidth = 660;
inline constexpr int kEditorMinHeight = 429;
inline constexpr int kEditorMaxWidth = 1760;
inline constexpr int kEditorMaxHeight = 1144;
inline constexpr float kEditorAspect = static_cast<float>(kEditorWidth) / static_cast<float>(kEditorHeight);
// The scales the editor can be set to (the corner grip, the settings menu,
// a preset).
inline constexpr float kMinEditorScale = 0.75f;
inline constexpr float kMaxEditorScale = 2.0f;

iplug::Config OsmivaneConfig();

}  // namespace osmivane
