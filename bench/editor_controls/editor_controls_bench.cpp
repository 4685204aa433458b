// What an idle editor costs per frame and control (the poll with nothing
// changed), and what a knob drag costs per frame at scale 2: the drag event,
// the IsDirty pass and the redraw of the knob's region, through the
// recording-free null back end (path work and text layout) and through the
// offscreen GL back end when there is one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/controls/dropdown_control.h"
#include "editor/controls/note_control.h"
#include "editor/controls/ring_knob_control.h"
#include "editor/controls/shade_control.h"
#include "editor/controls/text_field_control.h"
#include "editor/controls/typed_caption_control.h"
#include "platform/graphics/gl/offscreen_renderer.h"
#include "platform/iplug/iplug_vst3.h"

namespace {

using namespace iplug;
using namespace osmivane;
using namespace osmivane::stream_panel;

// Delegate shared by both benchmarks. The knob and the typed caption are given parameter index 0,
// so that parameter has to exist before either is attached.
class OneLevel : public IPlugVST3 {
 public:
  // Static because the base constructor needs the Config before this object exists; nParams must
  // cover index 0, which the constructor body then sets up.
  static Config Make() {
    Config c;
    c.nParams = 1;
    return c;
  }
  OneLevel() : IPlugVST3(InstanceInfo{}, Make()) { GetParam(0)->InitDouble("Level", 0.0, -60.0, 12.0, 0.1, "dB"); }
};

const IText kStyle(12.0f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near);

// Builds the control to poll, with callbacks that return constants so nothing changes between
// polls. A kind without a branch of its own, "RingKnob" included, falls through to the knob at the
// end, so a new kind needs its branch before that return.
std::unique_ptr<IControl> Make(const std::string& kind) {
  const IRECT r{100, 100, 300, 126};
  if (kind == "Dropdown") {
    return std::make_unique<DropdownControl>(
        r, kStyle, kOrange, [] { return DropdownControl::Shown{"Channels 1\u20132", false, false}; },
        [] { return std::vector<DropdownControl::Entry>{}; }, [](int32_t) {});
  }
  if (kind == "TextField") {
    return std::make_unique<TextFieldControl>(
        r, kStyle, kStyle, [] { return std::string("a passphrase of some length"); }, [](const std::string&) {}, 79,
        true, [] { return false; }, nullptr);
  }
  if (kind == "Note") {
    return std::make_unique<NoteControl>(r, kStyle, [] {
      return std::string("Follows the track name. Renaming the track renames the feed.");
    });
  }
  if (kind == "Shade") return std::make_unique<ShadeControl>(r, [] { return true; });
  if (kind == "TypedCaption") return std::make_unique<typed_value::TypedCaptionControl>(r, 0, kStyle, kStyle);
  return std::make_unique<RingKnobControl>(IRECT{100, 100, 160, 160}, 0, IVStyle{}, IColor{36, 250, 250, 250});
}

void BM_SteadyPoll(benchmark::State& state, const std::string& kind) {
  OneLevel delegate;
  IGraphics g(&delegate, 880, 562, 1.0f);
  IControl* control = g.AttachControl(Make(kind).release());
  // One frame runs before the timing, so the loop polls a control that has already been through
  // its first frame.
  g.OnFrame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(control->IsDirty());
  }
}

// Both variants build the same scene and replay the same drag, so the gap between their times
// comes from the back end.
void BM_KnobDragFrame(benchmark::State& state, bool gl) {
  OneLevel delegate;
  IGraphics g(&delegate, 880, 562, 2.0f);
  std::unique_ptr<OffscreenRenderer> renderer;
  if (gl) {
    std::string why;
    renderer = OffscreenRenderer::Create(why);
    if (!renderer) {
      state.SkipWithError(("no offscreen GL: " + why).c_str());
      return;
    }
    renderer->Attach(g);
  }
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.AttachPanelBackground({255, 20, 20, 20});
  IVStyle style;
  style.widgetFrac = 0.92f;
  // Knob and caption share parameter 0, so a drag on the knob concerns the caption's text as well.
  g.AttachControl(new RingKnobControl({100, 394, 160, 454}, 0, style, {36, 250, 250, 250}));
  g.AttachControl(new typed_value::TypedCaptionControl({78, 480, 182, 494}, 0, kStyle, kStyle));
  g.OnFrame();
  // Pixels: the pointer's position at scale 2.
  float y = 848.0f;
  // Two pixels per frame are one layout unit at scale 2. From 848 the pointer goes up to 598, the
  // first value below 600, turns, and comes back down to 1002 before turning again, so it moves in
  // every iteration.
  float step = -2.0f;
  // The press must land on the knob for the moves to count as a drag: pixels (260, 848) halve to
  // (130, 424), the centre of its rectangle.
  g.OnMouseDown(260.0f, y, {true, false, false, false, false});
  for (auto _ : state) {
    y += step;
    if (y < 600.0f || y > 1000.0f) step = -step;
    g.OnMouseMove(260.0f, y, {true, false, false, false, false});
    benchmark::DoNotOptimize(g.OnFrame());
  }
  g.OnMouseUp(260.0f, y, {});
}

// The last argument must match a string tested in Make; the middle one only names the row in the
// report.
BENCHMARK_CAPTURE(BM_SteadyPoll, Dropdown, std::string("Dropdown"));
BENCHMARK_CAPTURE(BM_SteadyPoll, TextField, std::string("TextField"));
BENCHMARK_CAPTURE(BM_SteadyPoll, Note, std::string("Note"));
BENCHMARK_CAPTURE(BM_SteadyPoll, Shade, std::string("Shade"));
BENCHMARK_CAPTURE(BM_SteadyPoll, TypedCaption, std::string("TypedCaption"));
BENCHMARK_CAPTURE(BM_SteadyPoll, RingKnob, std::string("RingKnob"));
BENCHMARK_CAPTURE(BM_KnobDragFrame, NullBackend, false);
BENCHMARK_CAPTURE(BM_KnobDragFrame, OffscreenGl, true);

}  // namespace
