#pragma once
// The stream panel's repeated groups: a knob with its name and typed
// caption and the three kinds of text field. UI thread; each builder copies what it needs into the
// controls it attaches.

#include <string>

#include "editor/bindings/editor_bindings.h"
#include "editor/layout/editor_styles.h"
#include "platform/graphics/igraphics.h"
#include "platform/graphics/kit/ivknob_control.h"

namespace osmivane {

class EditorPlugin;

// What the field and knob builders share within one build.
struct BuilderContext {
  iplug::IGraphics* g;
  EditorPlugin* plugin;
  iplug::IVStyle knobStyle;
  iplug::IColor ringColour;
  iplug::IText knobName;
  iplug::IText caption;
  iplug::IText captionEntry;
  iplug::IText field;
  iplug::IText fieldEntry;
};

// A label or heading: the text on a transparent background.
void AddLabel(iplug::IGraphics* g, const iplug::IRECT& r, const char* text, const iplug::IText& style);

// Ring knob at (x-30,394,x+30,454), its name below, its typed caption below
// that, all on paramIdx.
void AddKnob(const BuilderContext& c, int paramIdx, float x, const char* name);
void AddReceiveTextField(const BuilderContext& c, const iplug::IRECT& r, bindings::ReceiveText which, bool secret);
void AddSendTextField(const BuilderContext& c, const iplug::IRECT& r, bindings::SendText which, bool secret);
// A number field on a parameter; unit is drawn at the right (null: none).
void AddParamTextField(const BuilderContext& c, int paramIdx, const iplug::IRECT& r, const char* unit);

}  // namespace osmivane
