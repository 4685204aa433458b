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
// The editor's controls take the current parameter values.
void Osmivane::SendEditorCurrentValues() {}
// The open editor's width times its draw scale.
float Osmivane::EditorWidthInPoints() const { return 0.0f; }
// Resizes the open editor to the scale; nothing while it is closed.
void Osmivane::ResizeEditorToScale(float) {}

}  // namespace osmivane
