// The editor's side of the idle work and of the size rules: what the idle
// work asks of an open editor. Reached only while GetUI() is set; UI thread.

#include "platform/graphics/igraphics.h"
#include "platform/graphics/kit/itext_control.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

namespace {

iplug::ITextControl* TextWithTag(iplug::IGraphics* g, int tag) {
  return dynamic_cast<iplug::ITextControl*>(g->GetControlWithTag(tag));
}

}  // namespace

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
  iplug::IGraphics* g = GetUI();
  for (int i = 0; i < NParams(); ++i) {
    const double normalized = GetParam(i)->GetNormalized();
    g->ForControlWithParam(i, [normalized](iplug::IControl& c) { c.SetValueFromDelegate(normalized); });
  }
}

void Osmivane::ShowTitle(const std::string& text) {
  if (iplug::ITextControl* title = TextWithTag(GetUI(), kTitleTag)) title->SetStr(text.c_str());
}

bool Osmivane::ShowInfoLine(const std::string& text) {
  iplug::ITextControl* line = TextWithTag(GetUI(), kInfoLineTag);
  if (line) line->SetStr(text.c_str());
  return line != nullptr;
}

void Osmivane::SetAllEditorControlsDirty() { GetUI()->SetAllControlsDirty(); }

// The host resized the window: the graphics follows without resizing it back.
void Osmivane::ResizeEditorGraphics(float drawScale) {
  GetUI()->Resize(kEditorWidth, kEditorHeight, drawScale, false);
}

}  // namespace osmivane
