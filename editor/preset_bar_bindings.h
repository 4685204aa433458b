#pragma once
// The preset bar's callbacks bound to the plug-in's preset operations. Each
// captures the plug-in, which outlives its editor. UI thread.

#include <functional>
#include <string>

#include "editor/controls/preset_bar_control.h"

namespace osmivane {

class EditorPlugin;

// The bar's saveAs: the current name saves at once, and so does a name no
// preset has; another existing preset's name waits in the pending save,
// which the idle work runs with the replace question.
std::function<void(const std::string&)> SavePresetAsBinding(EditorPlugin& plugin);

// All six user-preset callbacks; the factory ones stay empty.
quorvellan::controls::PresetBarControl::Callbacks PresetBarBindings(EditorPlugin& plugin);

}  // namespace osmivane
