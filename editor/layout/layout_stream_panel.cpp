// The body of the editor: the RECEIVE tree when "Mode" is Receive, else the
// SEND tree, each a left column (x 28..366) and a right column (x 396..852)
// either side of a one-unit divider, closed by the shade that greys the
// body while "Bypass" is on. Attach order is drawing order: a column's
// shade goes after its controls and before its heading and pill, so a
// switched-off column greys while its heading and pill stay bright.
//
// The choices that shape the tree are stored as layout keys; the idle work
// rebuilds when a parameter leaves its key.

#include "editor/bindings/editor_bindings.h"
#include "editor/controls/copy_button_control.h"
#include "editor/controls/dropdown_control.h"
#include "editor/controls/dropouts_control.h"
#include "editor/controls/feed_meter_control.h"
#include "editor/controls/feed_name_control.h"
#include "editor/controls/listen_address_control.h"
#include "editor/controls/source_picker_control.h"
#include "editor/controls/state_line_control.h"
#include "editor/controls/track_picker_control.h"
#include "editor/controls/hold_button_control.h"
#include "editor/controls/note_control.h"
#include "editor/controls/pill_toggle_control.h"
#include "editor/controls/ring_knob_control.h"
#include "editor/controls/segment_control.h"
#include "editor/controls/shade_control.h"
#include "editor/layout/editor_styles.h"
#include "editor/layout/layout_stream_panel.h"
#include "editor/layout/stream_panel_builders.h"
#include "platform/graphics/kit/icaption_control.h"
#include "platform/graphics/kit/ipanel_control.h"
#include "plugin/editor_plugin.h"

namespace osmivane {

using iplug::IColor;
using iplug::IRECT;
using iplug::IText;
namespace b = bindings;
namespace sp = stream_panel;

namespace {

// The same rectangle as the body card panel LayoutEditor attaches, so the bypass shade that closes
// either tree covers the card edge to edge. Move the two together.
constexpr IRECT kBody{14, 96, 866, 508};

// Passed by reference to the group builders below. c is the part that the knob and text field
// builders also take, s holds the body's text styles, and accent is read once per build so the
// controls agree on it.
struct Tree {
  BuilderContext c;
  editor_style::BodyStyles s;
  IColor accent;
  iplug::IGraphics* g() const { return c.g; }
  EditorPlugin* p() const { return c.plugin; }
};

// The LISTENING ON row at y: the address menu and its copy button.
void AddListenAddressRow(EditorPlugin* p, iplug::IGraphics* g, const IText& textStyle, const IText& buttonStyle,
                         float y, int portParamIdx, b::PairGetter pair) {
  // The menu sits 32 below y so that it lands where the HOST field would be: the receive tree
  // passes 188 and gets 220..246, the send tree passes 254 and gets 286..312.
  g->AttachControl(new sp::ListenAddressControl({396, y + 32, 612, y + 58}, textStyle,
                                                b::ListenAddressText(p, portParamIdx), b::ListenAddressItems(p),
                                                b::ListenAddressGetter(p), b::ListenAddressSetter(p)));
  // The button lies over the right end of the LISTENING ON label's rectangle and ends at the
  // menu's right edge, 612. Both callers attach the label first, which leaves the button on top
  // for the pointer.
  g->AttachControl(new sp::CopyButtonControl({566, y + 10, 612, y + 30}, buttonStyle,
                                             b::CallerUrlText(p, portParamIdx, std::move(pair))));
}

// Also used for the FORMAT and DRIFT values, which differ from a note just in the style passed.
// The getter is moved into the control, so the caller's copy is spent.
void AddNote(const Tree& t, const IRECT& r, const IText& style, b::TextGetter getter) {
  t.g()->AttachControl(new sp::NoteControl(r, style, std::move(getter)));
}

// The button works through a binding on the plug-in and holds no pointer to the passphrase field.
// The field gets the PassphraseShown getter from its own builder when it is built as secret.
void AddShowButton(const Tree& t, const IRECT& r) {
  t.g()->AttachControl(new sp::HoldButtonControl(r, "Show", t.s.button, b::ShowPassphrase(t.p())));
}

void AddSendPill(const Tree& t, const IRECT& r, int paramIdx) {
  t.g()->AttachControl(new PillToggleControl(r, paramIdx, "OFF", "SENDING", t.s.pill, 1.0f, t.accent, false));
}

// The label order is the parameter's value order: 0 is CALLER and 1 is LISTENER, which is what the
// trees test for when they choose the host field or the listen row.
void AddCallerListenerSegment(const Tree& t, const IRECT& r, int paramIdx) {
  t.g()->AttachControl(new sp::SegmentControl(r, paramIdx, {"CALLER", "LISTENER"}, {74, 86}, t.s.segment, t.accent));
}

// The meter's scale and bars sit in its right 23 units.
void AddMeter(const Tree& t, const IRECT& r, const IRECT& area, b::PeaksGetter peaks) {
  t.g()->AttachControl(new sp::FeedMeterControl(r, area, t.accent, t.s.meterScale, t.s.meterReadout, std::move(peaks)));
}

// The heights are fixed and just the sides vary, so the state line and dropout row stand level in
// both send columns and in the receive tree. Content below them starts at y 204 or lower.
void AddStateAndDropouts(const Tree& t, float left, float right, b::StateLineGetter state, b::CountGetter count,
                         b::Action reset) {
  t.g()->AttachControl(
      new sp::StateLineControl({left, 144, right, 164}, t.s.stateTitle, t.s.stateDetail, t.accent, std::move(state)));
  t.g()->AttachControl(new sp::DropoutsControl({left, 176, right, 196}, t.s.label, t.s.count, t.s.button,
                                               std::move(count), std::move(reset)));
}

void BuildNdiSourceGroup(const Tree& t) {
  AddLabel(t.g(), {396, 148, 852, 162}, "NDI\u00AE SOURCE", t.s.label);
  t.g()->AttachControl(new sp::SourcePickerControl({396, 164, 852, 190}, t.s.picker, editor_style::kWarning,
                                                   b::NdiSourceGetter(t.p()), b::NdiSourceNames(t.p()),
                                                   b::NdiSourceSetter(t.p()), "No NDI\u00AE sources found yet"));
  // The help text and the note have separate rectangles with 10 units between them, so both can
  // show at once without overlapping.
  AddNote(t, {396, 198, 852, 228}, t.s.note, b::NdiSourceHelpText(t.p()));
  AddNote(t, {396, 238, 852, 268}, t.s.note, b::NdiSourceNote(t.p()));
}

// The listener flag changes one cell, the one at x 396..612 under the mode segment. Port, latency,
// stream ID, passphrase and track keep their places in both modes.
void BuildSrtSourceGroup(const Tree& t, bool listener) {
  AddLabel(t.g(), {396, 148, 520, 162}, "MODE", t.s.label);
  AddCallerListenerSegment(t, {396, 164, 562, 190}, kReceiveSrtMode);
  if (listener) {
    AddLabel(t.g(), {396, 204, 612, 218}, "LISTENING ON", t.s.label);
    AddListenAddressRow(t.p(), t.g(), t.s.picker, t.s.button, 188, kReceiveSrtPort, b::ReceiveListenPair(t.p()));
  } else {
    AddLabel(t.g(), {396, 204, 612, 218}, "HOST", t.s.label);
    // kHost also selects the longer text limit in the builder, and the final false leaves the
    // field readable.
    AddReceiveTextField(t.c, {396, 220, 612, 246}, b::ReceiveText::kHost, false);
  }
  AddLabel(t.g(), {624, 204, 708, 218}, "PORT", t.s.label);
  AddParamTextField(t.c, kReceiveSrtPort, {624, 220, 708, 246}, nullptr);
  AddLabel(t.g(), {720, 204, 852, 218}, "LATENCY", t.s.label);
  AddParamTextField(t.c, kReceiveSrtLatency, {720, 220, 852, 246}, "ms");
  AddLabel(t.g(), {396, 256, 612, 270}, "STREAM ID", t.s.label);
  AddReceiveTextField(t.c, {396, 272, 612, 298}, b::ReceiveText::kStreamId, false);
  AddLabel(t.g(), {624, 256, 796, 270}, "PASSPHRASE", t.s.label);
  // The final true makes this a secret field: it takes the passphrase length limit and is given
  // the getter that tells it when to show its text.
  AddReceiveTextField(t.c, {624, 272, 796, 298}, b::ReceiveText::kPassphrase, true);
  // Centred on the field to its left: the field spans y 272..298 and the button 275..295, both
  // with their middle at 285.
  AddShowButton(t, {804, 275, 850, 295});
  AddLabel(t.g(), {396, 308, 852, 322}, "AUDIO TRACK", t.s.label);
  t.g()->AttachControl(new sp::TrackPickerControl({396, 324, 852, 350}, t.s.picker, editor_style::kWarning,
                                                  b::TrackGetter(t.p()), b::TrackItems(t.p()), b::TrackSetter(t.p())));
  AddNote(t, {396, 358, 852, 408}, t.s.note, b::SrtReceiveHelpText(t.p()));
}

// Takes the two choices as arguments and doesn't read the parameters again, so the tree matches
// the keys the caller has just stored. There is no column shade here, as neither column has a
// switch of its own.
void BuildReceiveTree(const Tree& t, int receiveFrom, int receiveSrtMode) {
  iplug::IGraphics* g = t.g();
  EditorPlugin* p = t.p();
  // Zero is NDI and other values are SRT. The source group below and ReceiveStateLine split the
  // value the same way, so the heading, fields and state text stay in step.
  AddLabel(g, {28, 110, 200, 134}, receiveFrom == 0 ? "NDI\u00AE" : "SRT", t.s.heading);
  g->AttachControl(new sp::SegmentControl({230, 109, 366, 133}, kReceiveFrom, {"NDI\u00AE", "SRT"}, {62, 62},
                                          t.s.pill, t.accent));
  AddStateAndDropouts(t, 28, 366, b::ReceiveStateLine(p), b::ReceiveDropoutCount(p), b::ReceiveDropoutReset(p));
  AddLabel(g, {28, 214, 366, 228}, "FORMAT", t.s.label);
  AddNote(t, {28, 231, 366, 248}, t.s.value, b::ReceiveFormatText(t.p()));
  // Attached ahead of DRIFT although it stands lower on the card. The two groups' rectangles don't
  // overlap, so the order doesn't affect how they look.
  AddLabel(g, {28, 304, 218, 318}, "PLAY CHANNELS", t.s.label);
  g->AttachControl(new sp::DropdownControl({28, 322, 218, 348}, t.s.picker, editor_style::kWarning,
                                           b::PlayChannelsShown(p), b::PlayChannelEntries(p),
                                           b::PlayChannelsSetter(p)));
  AddLabel(g, {28, 258, 366, 272}, "DRIFT", t.s.label);
  AddNote(t, {28, 275, 366, 292}, t.s.value, b::DriftText(t.p()));
  // The x is the ring's centre: 70 gives a ring at 40..100 and 170 one at 140..200, which leaves
  // the space from 280 on for the meter.
  AddKnob(t.c, kReceiveLevel, 70, "LEVEL");
  AddKnob(t.c, kReceiveBuffer, 170, "BUFFER");
  AddMeter(t, {280, 376, 372, 502}, {341, 384, 364, 474}, b::ReceivePeaks(p));
  AddLabel(g, {396, 110, 600, 134}, "SOURCE", t.s.heading);
  if (receiveFrom == 0) {
    BuildNdiSourceGroup(t);
  } else {
    BuildSrtSourceGroup(t, receiveSrtMode == 1);
  }
  // Has to stay last, since a control attached after it would be drawn on top and would not grey
  // under bypass.
  g->AttachControl(new sp::ShadeControl(kBody, b::BypassShade(p)));
}

// Fills the space between the BUFFER knob and the meter. PCM (1) puts its format note there and
// returns early, because the bitrate knob belongs to AAC; other values get the AAC channel note,
// knob and caption.
void BuildCodecGroup(const Tree& t, int codec) {
  iplug::IGraphics* g = t.g();
  if (codec == 1) {
    AddNote(t, {592, 400, 712, 462}, t.s.note, b::PcmFormatText(t.p()));
    return;
  }
  AddNote(t, {396, 372, 852, 388}, t.s.warningNote, b::AacChannelNote(t.p()));
  // Laid out as AddKnob would with x 630: ring 630±30, name 630±48, caption 630±52. It is built by
  // hand because its caption is a plain ICaptionControl, not the typed one AddKnob attaches.
  g->AttachControl(new RingKnobControl({600, 394, 660, 454}, kSrtBitrate, t.c.knobStyle, t.c.ringColour));
  AddLabel(g, {582, 462, 678, 478}, "BITRATE", t.s.knobName);
  g->AttachControl(new iplug::ICaptionControl({578, 480, 682, 494}, kSrtBitrate, t.s.caption, {0, 0, 0, 0}, true));
}

// Builds the NDI column completely, shade, heading and pill included, before it starts on SRT. The
// mode and codec keys are read in between because the SRT column alone depends on them.
void BuildSendTree(Tree& t) {
  iplug::IGraphics* g = t.g();
  EditorPlugin* p = t.p();
  // NDI column.
  AddStateAndDropouts(t, 28, 366, b::NdiSendStateLine(p), b::NdiSendDropoutCount(p), b::NdiSendDropoutReset(p));
  g->AttachControl(new sp::FeedNameControl({28, 214, 366, 332}, t.s.label, t.s.field, t.s.note, b::FeedNameBinding(p)));
  AddKnob(t.c, kNdiLevel, 70, "LEVEL");
  AddKnob(t.c, kNdiBuffer, 170, "BUFFER");
  AddMeter(t, {280, 376, 372, 502}, {341, 384, 364, 474}, b::NdiSendPeaks(p));
  // Runs from the card's left edge to just short of the divider at 380, and starts at y 136, under
  // the heading row. The SRT shade starts at 381, so switching one column off leaves the divider
  // and the other column bright.
  g->AttachControl(new sp::ShadeControl({14, 136, 379, 508}, b::NdiSectionShade(p)));
  AddLabel(g, {28, 110, 200, 134}, "NDI\u00AE", t.s.heading);
  AddSendPill(t, {268, 108, 364, 132}, kNdi);
  // The keys of this tree, read once so the tree and its keys agree.
  const int srtMode = p->IntValue(kSrtMode);
  const int codec = p->IntValue(kSrtCodec);
  p->SetBuiltSendKeys(srtMode, codec);
  // SRT column.
  AddStateAndDropouts(t, 396, 852, b::SrtSendStateLine(p), b::SrtSendDropoutCount(p), b::SrtSendDropoutReset(p));
  AddLabel(g, {396, 214, 520, 228}, "MODE", t.s.label);
  AddCallerListenerSegment(t, {396, 230, 562, 256}, kSrtMode);
  AddLabel(g, {624, 214, 760, 228}, "CODEC", t.s.label);
  g->AttachControl(new sp::SegmentControl({624, 230, 778, 256}, kSrtCodec, {"AAC", "PCM"}, {74, 74}, t.s.segment,
                                          t.accent));
  // The host field and the listen row are different controls in the same place, so a mode change
  // needs a new tree and cannot be shown by updating this one.
  if (srtMode == 1) {
    AddLabel(g, {396, 270, 612, 284}, "LISTENING ON", t.s.label);
    AddListenAddressRow(p, g, t.s.picker, t.s.button, 254, kSrtPort, b::SendListenPair(p));
  } else {
    AddLabel(g, {396, 270, 612, 284}, "HOST", t.s.label);
    AddSendTextField(t.c, {396, 286, 612, 312}, b::SendText::kHost, false);
  }
  AddLabel(g, {624, 270, 708, 284}, "PORT", t.s.label);
  AddParamTextField(t.c, kSrtPort, {624, 286, 708, 312}, nullptr);
  AddLabel(g, {720, 270, 852, 284}, "LATENCY", t.s.label);
  AddParamTextField(t.c, kSrtLatency, {720, 286, 852, 312}, "ms");
  AddLabel(g, {396, 322, 612, 336}, "STREAM ID", t.s.label);
  AddSendTextField(t.c, {396, 338, 612, 364}, b::SendText::kStreamId, false);
  AddLabel(g, {624, 322, 796, 336}, "PASSPHRASE", t.s.label);
  AddSendTextField(t.c, {624, 338, 796, 364}, b::SendText::kPassphrase, true);
  AddShowButton(t, {804, 341, 850, 361});
  // The knobs in this column stand 96 apart: 438, 534, and then 630 for the bitrate knob that
  // BuildCodecGroup may add.
  AddKnob(t.c, kSrtLevel, 438, "LEVEL");
  AddKnob(t.c, kSrtBuffer, 534, "BUFFER");
  BuildCodecGroup(t, codec);
  // The NDI meter's two rectangles moved right by 486: 280 becomes 766 and 341 becomes 827. Change
  // the shape in both places.
  AddMeter(t, {766, 376, 858, 502}, {827, 384, 850, 474}, b::SrtSendPeaks(p));
  g->AttachControl(new sp::ShadeControl({381, 136, 866, 508}, b::SrtSectionShade(p)));
  AddLabel(g, {396, 110, 520, 134}, "SRT", t.s.heading);
  AddSendPill(t, {756, 108, 852, 132}, kSrt);
  g->AttachControl(new sp::ShadeControl(kBody, b::BypassShade(p)));
}

}  // namespace

// Reads the mode once, stores it as a key, and builds from that same value. Just the keys of the
// tree being built are stored along with it; the other tree's keys are left as they were.
void LayoutStreamPanel(EditorPlugin& plugin, iplug::IGraphics* g) {
  EditorPlugin* p = &plugin;
  const IColor accent = p->AccentColor(255);
  // The braces follow the member order of BuilderContext, so a member added or moved there must be
  // matched here. The five empty ones are its text styles, copied in below from t.s, which exists
  // once the Tree does.
  Tree t{{g, p, editor_style::KnobStyle(accent), editor_style::kKnobRing, {}, {}, {}, {}, {}}, {}, accent};
  t.c.knobName = t.s.knobName;
  t.c.caption = t.s.caption;
  t.c.captionEntry = t.s.captionEntry;
  t.c.field = t.s.field;
  t.c.fieldEntry = t.s.fieldEntry;
  // Attached before either tree, so the closing bypass shade covers it too.
  g->AttachControl(new iplug::IPanelControl({380, 108, 381, 496}, editor_style::kDivider));
  const int mode = p->IntValue(kMode);
  p->SetBuiltMode(mode);
  // Mode 1 is receive; other values fall to the send tree.
  if (mode == 1) {
    const int receiveFrom = p->IntValue(kReceiveFrom);
    const int receiveSrtMode = p->IntValue(kReceiveSrtMode);
    p->SetBuiltReceiveKeys(receiveFrom, receiveSrtMode);
    BuildReceiveTree(t, receiveFrom, receiveSrtMode);
  } else {
    BuildSendTree(t);
  }
}

}  // namespace osmivane
