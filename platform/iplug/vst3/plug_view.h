#pragma once
// PlugView: the editor view of one plug-in object, for X11 embedding only
// (kPlatformTypeX11EmbedWindowID): a pugl child of the host's window. While
// attached, the frame's run loop drives a 16 ms frame timer, an fd handler
// on the window's X connection, and the plug-in's idle timer. Also serves
// the private snapshot interface (offscreen, no X).
//
// Threads: every entry point runs on the host's UI thread under the plug-in
// object's UI lock, like the object's own main-thread calls.

#include <cstdint>

#include "platform/vst3abi/vst3_abi.h"

namespace iplug::vst3 {

class PluginObject;

// A new view with one reference; it holds a reference on its object.
v3_plugin_view** CreatePlugView(PluginObject& object);

}  // namespace iplug::vst3
