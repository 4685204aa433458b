#pragma once
// One scene that shows what the layer draws: primitives, a half-weight blend,
// text cut by its control's clip, the typographic characters the editor
// texts use and the logo. Shared by the offscreen and the window tests.

#include "platform/graphics/igraphics.h"
#include "platform/graphics/kit/isvg_control.h"
#include "platform/graphics/kit/itext_control.h"

namespace graphics_test {

using namespace iplug;

constexpr IColor kSceneBackground{255, 10, 10, 10};
constexpr IColor kSceneRed{255, 220, 40, 40};
constexpr IColor kSceneBlue{255, 40, 90, 230};
// The logo's place, at its document size.
constexpr IRECT kSceneLogo{20, 470, 336.04f, 534};
// Text 24 high in a control 12 high: the lower part is cut.
constexpr IRECT kSceneClippedText{460, 300, 860, 312};

class PrimitivesControl : public IControl {
 public:
  explicit PrimitivesControl(const IRECT& r) : IControl(r) {}
  void Draw(IGraphics& g) override {
    g.FillRect(kSceneRed, {20, 20, 120, 80});
    const IBlend half(EBlend::Default, 0.5f);
    g.FillRoundRect(kSceneBlue, {90, 50, 190, 110}, 8.0f, &half);
    g.DrawRect({255, 60, 200, 90}, {220, 20, 320, 80}, nullptr, 2.0f);
    g.DrawRoundRect({255, 250, 250, 250}, {340, 20, 440, 80}, 5.0f);
    g.FillTriangle({255, 250, 200, 60}, 460, 80, 520, 20, 520, 80);
    g.FillEllipse({255, 120, 200, 250}, {540, 20, 640, 80});
    g.DrawArc({255, 250, 120, 92}, 700, 50, 28, -135, 135, nullptr, 3.0f);
    g.DrawLine({255, 200, 200, 200}, 760, 20, 860, 80, nullptr, 2.0f);
  }
};

inline void BuildTestScene(IGraphics& g) {
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  g.AttachPanelBackground(kSceneBackground);
  g.AttachControl(new PrimitivesControl(g.GetBounds()));
  const IText title(25.0f, {255, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near);
  g.AttachControl(new ITextControl({20, 140, 440, 180}, "OSMIVANE \u00B7 Track 1", title));
  const IText body(20.0f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
  g.AttachControl(new ITextControl({20, 200, 860, 240},
                                   "Ch 1\u20132 \u00B7 \u2014 \u2022 wait\u2026 \u22126 dB NDI\u00AE", body));
  const IText right(12.0f, {77, 250, 250, 250}, "Roboto-Regular", EAlign::Far);
  g.AttachControl(new ITextControl({460, 250, 860, 270}, "Osmivane 0.6.3 \u00B7 0 samples latency", right));
  const IText big(24.0f, {255, 252, 120, 92}, "Roboto-Regular", EAlign::Near);
  g.AttachControl(new ITextControl(kSceneClippedText, "running below B", big));
  g.AttachControl(new ISVGControl(kSceneLogo, g.LoadSVG("osmivane-lockup.svg")));
}

}  // namespace graphics_test
