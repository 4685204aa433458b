// The editor's layout. For now the frame only: background, title, the
// information line, the logo and the corner grip; the stream panel, header
// controls, preset bar and footer controls join it as they are built.

#include "editor/corner_scale_control.h"
#include "platform/graphics/kit/ipanel_control.h"
#include "platform/graphics/kit/isvg_control.h"
#include "platform/graphics/kit/itext_control.h"
#include "plugin/osmivane.h"
#include "plugin/plugin_identity.h"

namespace osmivane {

using namespace iplug;

void Osmivane::LayoutEditor(IGraphics* g) {
  g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g->LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  g->SetLayoutOnResize(false);
  g->AttachPanelBackground({255, 10, 10, 10});
  g->EnableMouseOver(true);
  g->AttachControl(new IPanelControl({14, 96, 866, 508}, {255, 20, 20, 20}));
  const IText title(25.0f, {255, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near);
  g->AttachControl(new ITextControl({28, 48, 373, 82}, TitleText().c_str(), title), kTitleTag);
  const ISVG logo = g->LoadSVG("osmivane-lockup.svg", "px", 72.0f);
  if (logo.IsValid()) {
    g->AttachControl(new ISVGControl({28, 524, 28 + 22.0f * logo.W() / logo.H(), 546}, logo));
  } else {
    const IText logoText(15.0f, {107, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near);
    g->AttachControl(new ITextControl({28, 526, 300, 544}, "OSMIVANE", logoText));
  }
  const IText info(12.0f, {77, 250, 250, 250}, "Roboto-Regular", EAlign::Far);
  g->AttachControl(new ITextControl({300, 527, 852, 543}, "", info), kInfoLineTag);
  // The next idle pass writes the line into the new control.
  mInfoLine.clear();
  g->AttachControl(new CornerScaleControl({866, 548, 878, 560}));
  mBuiltMode.store(IntValue(kMode));
  mBuiltReceiveFrom.store(IntValue(kReceiveFrom));
  mBuiltReceiveSrtMode.store(IntValue(kReceiveSrtMode));
  mBuiltSrtMode.store(IntValue(kSrtMode));
  mBuiltSrtCodec.store(IntValue(kSrtCodec));
}

}  // namespace osmivane
