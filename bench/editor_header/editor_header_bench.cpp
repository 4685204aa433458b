// The preset bar's costs: what the pointer coming onto the bar costs (the
// entries fetched from 100 and 1000 real preset files), and fitting a name
// of 1 kB and 100 kB into the name box, beside the one-character-at-a-time
// cut as a peer on the 1 kB name.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "editor/controls/preset_bar_control.h"
#include "editor/preset_bar_bindings.h"
#include "platform/graphics/headless_platform.h"
#include "platform/graphics/igraphics.h"
#include "plugin/osmivane.h"
#include "tests/presets/preset_home.h"

namespace {

using namespace iplug;
using quorvellan::controls::PresetBarControl;

struct Bar {
  osmivane::test::PresetHome home;
  osmivane::Osmivane plugin{InstanceInfo{}};
  IGraphics g{&plugin, 880, 562, 1.0f};
  PresetBarControl* bar;
  Bar() {
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    bar = new PresetBarControl({0, 0, 880, 32}, PresetBarControl::Style{}, osmivane::PresetBarBindings(plugin));
    g.AttachControl(bar);
  }
};

void BM_RefreshEntries(benchmark::State& state) {
  Bar b;
  for (int i = 0; i < state.range(0); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Preset %04d", i);
    b.plugin.SavePreset(name, false);
  }
  for (auto _ : state) benchmark::DoNotOptimize(b.bar->RefreshEntries().size());
}
BENCHMARK(BM_RefreshEntries)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

std::string LongName(size_t bytes) {
  std::string name;
  while (name.size() < bytes) name += "Evening show \xE2\x80\x94 ";
  name.resize(bytes);
  while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
  if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
  return name;
}

void BM_EllipsizeName(benchmark::State& state) {
  Bar b;
  const std::string name = LongName(static_cast<size_t>(state.range(0)));
  const IText style = PresetBarControl::Style{}.text;
  float width = 198.0f;
  for (auto _ : state) {
    width = width == 198.0f ? 197.0f : 198.0f;  // past the cache
    benchmark::DoNotOptimize(b.bar->EllipsizeName(b.g, style, name, width));
  }
}
BENCHMARK(BM_EllipsizeName)->Arg(1024)->Arg(100 * 1024)->Unit(benchmark::kMicrosecond);

// The peer: one measurement per removed character.
void BM_EllipsizeOneByOne(benchmark::State& state) {
  Bar b;
  const std::string name = LongName(static_cast<size_t>(state.range(0)));
  const IText style = PresetBarControl::Style{}.text;
  for (auto _ : state) {
    std::string copy = name;
    IRECT box;
    while (!copy.empty()) {
      while (!copy.empty() && (static_cast<unsigned char>(copy.back()) & 0xC0) == 0x80) copy.pop_back();
      if (!copy.empty()) copy.pop_back();
      if (b.g.MeasureText(style, (copy + "\xE2\x80\xA6").c_str(), box) <= 198.0f) break;
    }
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_EllipsizeOneByOne)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
