/*
 * Turns a rectangle, a parameter or text choice and the shared styles into attached controls. The
 * text field builders differ in which bindings read and write the value, and in the length limit
 * and secrecy they pass on. Nothing is kept here: the graphics receives each new control, and the
 * context is just read.
 */
#include "editor/layout/stream_panel_builders.h"

#include "editor/controls/ring_knob_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/text_field_limits.h"
#include "editor/controls/typed_caption_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "plugin/editor_plugin.h"

namespace osmivane {

using iplug::IRECT;

void AddLabel(iplug::IGraphics* g, const IRECT& r, const char* text, const iplug::IText& style) {
  g->AttachControl(new iplug::ITextControl(r, text, style));
}


// The ring and the caption are bound to the same parameter. With x 70 the ring spans 40..100 and
// the caption 18..122.
void AddKnob(const BuilderContext& c, int paramIdx, float x, const char* name) {
  c.g->AttachControl(new RingKnobControl({x - 30, 394, x + 30, 454}, paramIdx, c.knobStyle, c.ringColour));
  AddLabel(c.g, {x - 48, 462, x + 48, 478}, name, c.knobName);
  c.g->AttachControl(new typed_value::TypedCaptionControl({x - 52, 480, x + 52, 494}, paramIdx, c.caption,
                                                          c.captionEntry));
}

namespace {

// A host field takes a whole pasted srt:// address; a passphrase at most
// what libsrt accepts.
int FieldLength(bool host, bool secret) {
  // Secret is tested first, so a secret field gets the passphrase limit whatever the host flag
  // says.
  if (secret) return stream_panel::kPassphraseFieldMaxLength;
  return host ? stream_panel::kHostFieldMaxLength : stream_panel::kTextFieldMaxLength;
}

}  // namespace

// A field that isn't secret gets a null reveal getter. The last null means no unit.
void AddReceiveTextField(const BuilderContext& c, const IRECT& r, bindings::ReceiveText which, bool secret) {
  EditorPlugin* p = c.plugin;
  c.g->AttachControl(new stream_panel::TextFieldControl(
      r, c.field, c.fieldEntry, bindings::ReceiveTextGetter(p, which), bindings::ReceiveTextSetter(p, which),
      FieldLength(which == bindings::ReceiveText::kHost, secret), secret,
      secret ? bindings::PassphraseShown(p) : nullptr, nullptr));
}

void AddSendTextField(const BuilderContext& c, const IRECT& r, bindings::SendText which, bool secret) {
  EditorPlugin* p = c.plugin;
  c.g->AttachControl(new stream_panel::TextFieldControl(
      r, c.field, c.fieldEntry, bindings::SendTextGetter(p, which), bindings::SendTextSetter(p, which),
      FieldLength(which == bindings::SendText::kHost, secret), secret,
      secret ? bindings::PassphraseShown(p) : nullptr, nullptr));
}

// The parameter is read and written as text through its bindings, with the short number limit.
void AddParamTextField(const BuilderContext& c, int paramIdx, const IRECT& r, const char* unit) {
  c.g->AttachControl(new stream_panel::TextFieldControl(
      r, c.field, c.fieldEntry, bindings::ParamTextGetter(c.plugin, paramIdx),
      bindings::ParamTextSetter(c.plugin, paramIdx), stream_panel::kNumberFieldMaxLength, false, nullptr, unit));
}

}  // namespace osmivane
