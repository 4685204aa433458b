/*
 * Fills a graphics context with controls frozen in chosen states, so that one drawn frame shows
 * them side by side. The plug-in class supplies the three level parameters that the knobs and
 * captions are bound to by index, so the context has to be built on a delegate with at least
 * those. The other controls take their state from callbacks or from a value set by hand. Hovered
 * and held looks come from calling the mouse handlers directly, with no pointer involved. Controls
 * are drawn in the order they are attached, which is why the shade comes last.
 */
#pragma once
// One sheet of every editor control in its states, on the panel's body
// colour, in the layout's text styles: drawn offscreen for the docs and
// probed where the common look fixes the colours.

#include "editor/controls/attribution_control.h"
#include "editor/controls/dropdown_control.h"
#include "editor/controls/hold_button_control.h"
#include "editor/controls/note_control.h"
#include "editor/controls/pill_toggle_control.h"
#include "editor/controls/ring_knob_control.h"
#include "editor/controls/segment_control.h"
#include "editor/controls/shade_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/typed_caption_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "platform/iplug/iplug_vst3.h"

namespace editor_controls_test {

using namespace iplug;
using namespace osmivane;
using namespace osmivane::stream_panel;

// Colours are written alpha first, so the leading 255 means opaque.
inline constexpr IColor kSheetBackground{255, 20, 20, 20};
inline constexpr IColor kSheetAccent{255, 64, 156, 255};
// Probe places, in base units.
inline constexpr IRECT kSelectedSegment{20, 90, 94, 116};
// Repeats the place of the fourth dropdown below, 590 to 590 + 180 and 40 to 66, as the segment
// above repeats the first 74 units of the row at 20. Neither is used for the layout, so moving
// those controls means changing these as well.
inline constexpr IRECT kDisabledDropdown{590, 40, 770, 66};
// This one and the note's are passed to the controls themselves, so probe and control cannot drift
// apart.
inline constexpr IRECT kShadedHeading{450, 404, 700, 434};
inline constexpr IRECT kCutNote{20, 402, 250, 440};

class SheetParams : public IPlugVST3 {
 public:
  // Static, because the base class needs the configuration before this object exists.
  static Config Make() {
    Config c;
    c.nParams = 3;
    return c;
  }
  SheetParams() : IPlugVST3(InstanceInfo{}, Make()) {
    // The two ends of the range and its middle: -24 is 36 dB above -60 and 36 below 12, so the
    // knobs show empty, half and full.
    const double levels[] = {-60.0, -24.0, 12.0};
    for (int i = 0; i < 3; ++i) {
      GetParam(i)->InitDouble("Level", 0.0, -60.0, 12.0, 0.1, "dB");
      // Set comes after InitDouble, which gives the parameter its range and puts it at the default
      // of 0.
      GetParam(i)->Set(levels[i]);
    }
  }
};

// Takes the alignment before the font, the reverse of the IText constructor, since the sheet
// changes alignment more often.
inline IText Style(float size, const IColor& c, EAlign align = EAlign::Near, const char* font = "Roboto-Regular") {
  return IText(size, c, font, align);
}

// Expects a context with nothing attached yet. The graphics own the controls handed to them, so
// the raw pointers kept here are only borrowed to set a state.
inline void BuildControlsSheet(IGraphics& g) {
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  g.AttachPanelBackground(kSheetBackground);
  const IText label = Style(12, {107, 250, 250, 250});
  const IText picker = Style(12, {255, 250, 250, 250});
  const IText field = Style(12, {219, 250, 250, 250});
  const IText button = Style(11, {255, 250, 250, 250}, EAlign::Center);
  const IText segment = Style(12, {255, 250, 250, 250}, EAlign::Center);
  const IText note = Style(11, {107, 250, 250, 250});
  const auto heading = [&](float x, float y, const char* text) {
    g.AttachControl(new ITextControl({x, y, x + 420, y + 14}, text, label));
  };
  // No menu is opened on the sheet, so an empty list and a callback that does nothing are enough
  // for the dropdowns.
  const auto entries = [] { return std::vector<DropdownControl::Entry>{}; };
  const auto none = [](int32_t) {};

  heading(20, 22, "DROPDOWN: plain, hovered, warn, disabled under the pointer");
  const struct {
    float x;
    DropdownControl::Shown shown;
    bool over;
  } dropdowns[] = {{20, {"Channels 1\u20132", false, false}, false},
                   {210, {"Channels 3\u20134", false, false}, true},
                   {400, {"Channels 7\u20138 (missing)", true, false}, false},
                   {590, {"Channels 1\u20132", false, true}, true}};
  for (const auto& d : dropdowns) {
    // The state is copied into the callback, because the control goes on calling it after this
    // function has returned and its table is gone. A reference to d would dangle by the first
    // frame.
    auto* c = new DropdownControl({d.x, 40, d.x + 180, 66}, picker, kOrange, [s = d.shown] { return s; }, entries, none);
    g.AttachControl(c);
    if (d.over) c->OnMouseOver(d.x + 5, 45, {});
  }

  heading(20, 72, "SEGMENTS: first, second, 0.5 of two, one segment, three");
  const struct {
    float x;
    std::vector<std::string> labels;
    std::vector<float> widths;
    double value;
  } segments[] = {{20, {"SEND", "RECEIVE"}, {74, 86}, 0.0},
                  {200, {"SEND", "RECEIVE"}, {74, 86}, 1.0},
                  {380, {"NDI\u00ae", "SRT"}, {62, 62}, 0.5},
                  {530, {"AAC"}, {74}, 0.0},
                  {620, {"CALLER", "LISTENER", "PCM"}, {74, 86, 60}, 0.5}};
  // The rectangles are 300 wide and overlap their neighbours, but the segments do not: the first
  // row ends at 20 + 74 + 6 + 86 = 186, before the next starts at 200. Wider labels need this sum
  // checked again.
  for (const auto& s : segments) {
    auto* c = new SegmentControl({s.x, 90, s.x + 300, 116}, kNoParameter, s.labels, s.widths, segment, kSheetAccent);
    // With no parameter bound, the value set here is what the control keeps and draws. For two
    // segments 0.5 names neither, so the sheet shows how such a value is resolved.
    c->SetValue(s.value);
    g.AttachControl(c);
  }

  heading(20, 122, "TEXT FIELDS: masked abc, masked \u00e9, masked empty, revealed, unit, hovered, too long; HOLD");
  const auto setter = [](const std::string&) {};
  const struct {
    IRECT r;
    std::string value;
    bool masked;
    bool reveal;
    const char* unit;
    bool over;
  } fields[] = {{{20, 140, 200, 166}, "abc", true, false, nullptr, false},
                {{210, 140, 390, 166}, "\u00e9", true, false, nullptr, false},
                {{400, 140, 580, 166}, "", true, false, nullptr, false},
                {{590, 140, 770, 166}, "correct horse", true, true, nullptr, false},
                {{20, 176, 120, 202}, "120", false, false, "ms", false},
                {{130, 176, 330, 202}, "srt.example.org", false, false, nullptr, true},
                {{340, 176, 480, 202}, "a-very-long-host-name.example.org", false, false, nullptr, false}};
  for (const auto& f : fields) {
    // The value and the reveal flag are copied into the callbacks for the same lifetime reason as
    // with the dropdowns. The unit is passed as a plain pointer, which holds because the table
    // uses string literals.
    auto* c = new TextFieldControl(f.r, field, field, [v = f.value] { return v; }, setter, 79, f.masked,
                                   [r = f.reveal] { return r; }, f.unit);
    g.AttachControl(c);
    if (f.over) c->OnMouseOver(f.r.L + 5, f.r.T + 5, {});
  }
  g.AttachControl(new HoldButtonControl({804, 140, 850, 160}, "Show", button, [](bool) {}));
  auto* held = new HoldButtonControl({804, 176, 850, 196}, "Show", button, [](bool) {});
  g.AttachControl(held);
  IMouseMod left;
  left.L = true;
  // No release follows, so the button is still held when the sheet is drawn.
  held->OnMouseDown(810, 180, left);

  heading(20, 212, "KNOBS at -60, -24 and 12 dB with typed captions (the last hovered); PILLS");
  IVStyle knobStyle;
  knobStyle.colorSpec.mColors[kBG] = {0, 0, 0, 0};
  knobStyle.colorSpec.mColors[kFG] = {255, 19, 19, 19};
  knobStyle.colorSpec.mColors[kPR] = {255, 34, 34, 34};
  knobStyle.colorSpec.mColors[kFR] = {255, 250, 250, 250};
  knobStyle.colorSpec.mColors[kX1] = kSheetAccent;
  knobStyle.drawFrame = false;
  knobStyle.widgetFrac = 0.92f;
  const IText caption = Style(12.5f, {107, 250, 250, 250}, EAlign::Center);
  const IText captionEntry = Style(12.5f, {255, 250, 250, 250}, EAlign::Center);
  for (int i = 0; i < 3; ++i) {
    // Centres at 70, 180 and 290. The captions are 104 wide, which leaves 6 units between
    // neighbours at this step of 110.
    const float x = 70.0f + 110.0f * static_cast<float>(i);
    g.AttachControl(new RingKnobControl({x - 30, 232, x + 30, 292}, i, knobStyle, {36, 250, 250, 250}));
    auto* c = new typed_value::TypedCaptionControl({x - 52, 300, x + 52, 314}, i, caption, captionEntry);
    g.AttachControl(c);
    // The last caption gets its hover after being attached, and only its own handler is called, so
    // the knob above keeps its plain look.
    if (i == 2) c->OnMouseOver(x, 305, {});
  }
  const IText pillLabel = Style(11, {255, 250, 250, 250}, EAlign::Center, "RobotoCondensed-Bold");
  const struct {
    float x;
    const char* off;
    const char* on;
    double value;
    bool inverted;
  } pills[] = {{380, "ACTIVE", "BYPASSED", 0.0, true},
               {500, "ACTIVE", "BYPASSED", 1.0, true},
               {620, "OFF", "SENDING", 0.0, false},
               {740, "OFF", "SENDING", 1.0, false}};
  // Both values are drawn with and without inversion, so the sheet covers the four combinations of
  // value and look.
  for (const auto& p : pills) {
    auto* c = new PillToggleControl({p.x, 250, p.x + 110, 274}, kNoParameter, p.off, p.on, pillLabel, 1.0f,
                                    kSheetAccent, p.inverted);
    c->SetValue(p.value);
    g.AttachControl(c);
  }

  heading(20, 324, "ATTRIBUTION: plain, hovered");
  const IText notice = Style(11, {77, 250, 250, 250});
  const IText link = Style(11, {140, 250, 250, 250});
  g.AttachControl(new AttributionControl({20, 342, 860, 358}, notice, link));
  auto* hovered = new AttributionControl({20, 360, 860, 376}, notice, link);
  g.AttachControl(hovered);
  hovered->OnMouseOver(400, 365, {});

  heading(20, 384, "NOTES: wrapped and cut at the bottom; a long word; two spaces, a line feed");
  // The area is 230 by 38 units, too low for all the lines this text wraps to at size 11, so the
  // cut at the bottom is sure to show.
  g.AttachControl(new NoteControl(kCutNote, note, [] {
    return std::string(
        "Listening on every address of this computer. Give the caller one of the addresses below, and the port; "
        "lines that do not fit are cut at the bottom of the note.");
  }));
  // Only 60 units wide, so the long word cannot fit on a line by itself and the note has to deal
  // with it some other way than wrapping at spaces.
  g.AttachControl(new NoteControl({20, 458, 80, 500}, note, [] { return std::string("a Supercalifragilistic word"); }));
  g.AttachControl(new NoteControl({180, 458, 420, 500}, note, [] { return std::string("two  spaces, a line\nfeed"); }));

  heading(450, 384, "SHADE over a heading, a dropdown and a pill");
  g.AttachControl(new ITextControl(kShadedHeading, "HEADING",
                                   Style(25, {255, 250, 250, 250}, EAlign::Near, "RobotoCondensed-Bold")));
  g.AttachControl(new DropdownControl({450, 440, 630, 466}, picker, kOrange,
                                      [] { return DropdownControl::Shown{"Shaded dropdown"}; }, entries, none));
  auto* shadedPill = new PillToggleControl({650, 441, 760, 465}, kNoParameter, "OFF", "SENDING", pillLabel, 1.0f,
                                           kSheetAccent, false);
  // Switched on, so that the shade has an accent-coloured control to dim as well as plain text.
  shadedPill->SetValue(1.0);
  g.AttachControl(shadedPill);
  // Encloses the heading, the dropdown and the pill with a margin, and stays clear of the notes,
  // which end at 420. Attached earlier, it would be drawn beneath them and dim nothing.
  g.AttachControl(new ShadeControl({440, 400, 870, 476}, [] { return true; }));
}

}  // namespace editor_controls_test
