// The plug-in's side of its editor: the editor library's entry points
// called with this plug-in, and what the idle work and the size rules ask of
// an open editor (reached only while GetUI() is set). UI thread.

#include "platform/graphics/igraphics.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

void Osmivane::LayoutEditor(iplug::IGraphics* g) { editor::LayoutEditor(*this, g); }

std::string Osmivane::DescribeEditorControls() const {
  const iplug::IGraphics* g = GetUI();
  return g ? editor::DescribeEditorControls(*g) : std::string();
}

std::string Osmivane::EditorStatusLines() const { return editor::EditorStatusLines(*this); }

float Osmivane::EditorScreenScale() const { return GetUI()->GetScreenScale(); }
float Osmivane::EditorDrawScale() const { return GetUI()->GetDrawScale(); }

bool Osmivane::EditorRebuildBlocked() const {
  const iplug::IGraphics* g = GetUI();
  return g->IsTextEntryOpen() || g->IsPopupMenuOpen() || g->IsMessageBoxOpen();
}

// Removes every control, lays the editor out again, sends it the current
// parameter values and marks every control dirty.
void Osmivane::RebuildEditor() {
  iplug::IGraphics* g = GetUI();
  g->RemoveAllControls();
  mLayoutFunc(g);
  SendEditorCurrentValues();
  g->SetAllControlsDirty();
}

// The editor's controls take the current parameter values.
void Osmivane::SendEditorCurrentValues() {
  for (int i = 0; i < NParams(); ++i) ShowParamInEditor(i);
}

void Osmivane::ShowParamInEditor(int paramIdx) {
  const double normalized = GetParam(paramIdx)->GetNormalized();
  GetUI()->ForControlWithParam(paramIdx, [normalized](iplug::IControl& c) { c.SetValueFromDelegate(normalized); });
}

void Osmivane::SetAllEditorControlsDirty() { GetUI()->SetAllControlsDirty(); }

// The host resized the window: the graphics follows without resizing it back.
void Osmivane::ResizeEditorGraphics(float drawScale) {
  GetUI()->Resize(kEditorWidth, kEditorHeight, drawScale, false);
}

}  // namespace osmivane
