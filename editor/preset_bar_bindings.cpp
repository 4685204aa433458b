/*
 * Wraps the plug-in's preset operations in callbacks that hold a reference to it, so names and
 * modified state are asked for at call time, not copied when the bar is built.
 */
#include "editor/preset_bar_bindings.h"

#include <optional>
#include <vector>

#include "plugin/editor_plugin.h"

namespace osmivane {

std::function<void(const std::string&)> SavePresetAsBinding(EditorPlugin& plugin) {
  return [&plugin](const std::string& name) { plugin.RequestPresetSave(name); };
}

quorvellan::controls::PresetBarControl::Callbacks PresetBarBindings(EditorPlugin& plugin) {
  quorvellan::controls::PresetBarControl::Callbacks c;
  c.userPresetNames = [&plugin] { return plugin.PresetNames(); };
  c.currentPresetName = [&plugin] { return plugin.CurrentPresetName(); };
  c.loadUserPreset = [&plugin](const std::string& name) {
    // The bar knows presets by name, so the record is looked up at each call. A name that is no
    // longer found does nothing.
    if (const std::optional<PresetRecord> record = plugin.FindUserPreset(name)) plugin.LoadPreset(*record);
  };
  c.saveAs = SavePresetAsBinding(plugin);
  c.deleteUserPreset = [&plugin](const std::string& name) {
    if (const std::optional<PresetRecord> record = plugin.FindUserPreset(name)) plugin.DeletePreset(*record);
  };
  c.isModified = [&plugin] { return plugin.PresetModified(); };
  return c;
}

}  // namespace osmivane
