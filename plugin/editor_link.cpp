// The editor's side of the idle work and of the size rules. The graphics
// layer is not part of this build yet: GetUI() is always null, so none of
// these is reached; each becomes real with the editor.

#include "plugin/osmivane.h"

namespace osmivane {

float Osmivane::EditorScreenScale() const { return mScreenScale.load(); }
float Osmivane::EditorDrawScale() const { return 1.0f; }
bool Osmivane::EditorTextEntryOpen() const { return false; }
// Removes every control, lays the editor out again, sends it the current
// parameter values and marks every control dirty.
void Osmivane::RebuildEditor() {}
void Osmivane::ShowTitle(const std::string&) {}
bool Osmivane::ShowInfoLine(const std::string&) { return false; }
void Osmivane::SetAllEditorControlsDirty() {}
void Osmivane::ResizeEditorGraphics(float) {}

}  // namespace osmivane
